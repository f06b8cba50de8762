#!/usr/bin/env python3
"""The cross-reference rows a publishing package must hold, recounted from the native XML export
of the published document without the editor's code.

  reference_pairs.py <export.xml>
      Prints one line per pair, sorted by bytes, "<headword>\\t<headword>": within each section,
      among the entries that are published (not marked incomplete), every entry paired with each
      entry its reference lists name and with each entry whose reference lists name it; each pair
      once. References to another section or to an unpublished entry give none.
"""
import sys

from lxml import etree


def pairs(export):
    root = etree.parse(export).getroot()
    out = set()
    for section in root.iter("Section"):
        lemmas = [l for l in section.iter("Lemma") if l.get("Incomplete", "0") not in ("1", "true")]
        name = dict((l.get("id"), l.get("LemmaSign")) for l in lemmas)
        for lemma in lemmas:
            for target in lemma.xpath(".//References/reflemma/@lemmaid"):
                if target in name:
                    out.add((lemma.get("LemmaSign"), name[target]))
                    out.add((name[target], lemma.get("LemmaSign")))
    return out


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for a, b in sorted(pairs(sys.argv[1]), key=lambda p: (p[0].encode("utf-8"), p[1].encode("utf-8"))):
        print("%s\t%s" % (a, b))
