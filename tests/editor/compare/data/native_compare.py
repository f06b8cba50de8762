#!/usr/bin/env python3
"""Compares the first sections of two native XML dictionaries, entry by entry.

  native_compare.py CURRENT.xml OTHER.xml [CURRENT_SECTION OTHER_SECTION]
  native_compare.py --text CURRENT.txt CURRENT.lemmas OTHER.txt OTHER.lemmas
      prints one line per row (of the first sections, or of the sections given by their indices
      from 0), sorted: the class (same, different, current, other), the lemma
      sign and the homonym number. Entries pair by lemma sign and homonym number; a pair is the
      same when the sequences of elements, attributes and texts below the entries are equal, node
      IDs left out. With --text the entries are the lines of the first section of two text
      exports, keyed by the lines of the headword exports beside them ("lemma" or "lemma n"), and
      a pair is the same when its two lines are equal.
"""
import sys
import xml.etree.ElementTree as ET


def signature(node):
    attrs = tuple((k, v) for k, v in node.attrib.items() if k != "id")
    return (node.tag, attrs, node.text or "", tuple(signature(c) for c in node), node.tail or "")


def entries(path, index=0):
    root = ET.parse(path).getroot()
    sections = root.find("Database").findall("Section")
    if index >= len(sections):
        return {}
    section = sections[index]
    out = {}
    for lemma in section.findall("Lemma"):
        key = (lemma.get("LemmaSign", ""), int(lemma.get("HomNum", "0") or 0))
        sig = (tuple((k, v) for k, v in lemma.attrib.items() if k != "id"), lemma.text or "",
               tuple(signature(c) for c in lemma))
        out[key] = sig
    return out


def text_entries(text_path, lemma_path):
    with open(text_path, encoding="utf-8-sig") as f:
        lines = f.read().split("\n")
    with open(lemma_path, encoding="utf-8-sig") as f:
        heads = [l for l in f.read().split("\n") if l]
    out = {}
    for head, line in zip(heads, lines):
        lemma, _, hom = head.rpartition(" ")
        key = (lemma, int(hom)) if lemma and hom.isdigit() else (head, 0)
        out[key] = line.rstrip("\r")
    return out


def compare(current, other, text=None, sections=(0, 0)):
    a, b = ((entries(current, sections[0]), entries(other, sections[1])) if text is None
            else (text_entries(*current), text_entries(*other)))
    rows = []
    for key, sig in a.items():
        if key not in b:
            rows.append(("current",) + key)
        else:
            rows.append(("same" if b[key] == sig else "different",) + key)
    rows.extend(("other",) + key for key in b if key not in a)
    for row in sorted(rows):
        print("%s\t%s\t%d" % row)


if __name__ == "__main__":
    if sys.argv[1] == "--text":
        compare(sys.argv[2:4], sys.argv[4:6], text=True)
    else:
        pair = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, 0)
        compare(sys.argv[1], sys.argv[2], sections=pair)
