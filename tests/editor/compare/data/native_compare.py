#!/usr/bin/env python3
"""Compares the first sections of two native XML dictionaries, entry by entry.

  native_compare.py CURRENT.xml OTHER.xml
      prints one line per row, sorted: the class (same, different, current, other), the lemma
      sign and the homonym number. Entries pair by lemma sign and homonym number; a pair is the
      same when the sequences of elements, attributes and texts below the entries are equal, node
      IDs left out.
"""
import sys
import xml.etree.ElementTree as ET


def signature(node):
    attrs = tuple((k, v) for k, v in node.attrib.items() if k != "id")
    return (node.tag, attrs, node.text or "", tuple(signature(c) for c in node), node.tail or "")


def entries(path):
    root = ET.parse(path).getroot()
    section = root.find("Database").find("Section")
    out = {}
    for lemma in section.findall("Lemma"):
        key = (lemma.get("LemmaSign", ""), int(lemma.get("HomNum", "0") or 0))
        sig = (tuple((k, v) for k, v in lemma.attrib.items() if k != "id"), lemma.text or "",
               tuple(signature(c) for c in lemma))
        out[key] = sig
    return out


def compare(current, other):
    a, b = entries(current), entries(other)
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
    compare(sys.argv[1], sys.argv[2])
