#!/usr/bin/env python3
"""The search tables' outside fixture and the headword rows they must hold, made without the
editor's code.

  index_dictionary.py write <sample.xml> <fixture.xml>
      Writes a two-section dictionary as native XML: the structure and styles of <sample.xml> (its
      lines before the first Section), then entries whose headwords hold parentheses, slashes,
      capitals, Greek and Han.
  index_dictionary.py expect <export.xml>
      Reads the native XML export of the published document and prints, one line per row and
      sorted by bytes, "<headword>\\t<word>" for every score-100 word the main index must hold for
      the headword: the headword as written when it holds a parenthesis; each part of the
      splitter "(.+)/(.+)" (trimmed) that differs from it; and the headword with its parenthesised
      parts dropped, blanks collapsed, in lower case.
"""
import re
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr, escape

SECTIONS = [
    ("English", ["tea (hot)", "dog/hound", "cup (of) tea", "Apple", "black/white (colour)", "door"]),
    ("Greek and Han", ["\u039b\u03cc\u03b3\u03bf\u03c2", "\u6f22\u5b57", "\u03ba\u03cc\u03c3\u03bc\u03bf\u03c2/\u03c3\u03cd\u03bc\u03c0\u03b1\u03bd",
                       "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 (\u03c7\u03ce\u03c1\u03b1)"]),
]
SPLITTER = r"(.+)/(.+)"


def write(sample, out):
    head = []
    for line in open(sample, encoding="utf-8"):
        if line.startswith("<Section "):
            break
        head.append(line.rstrip("\n"))
    lines, ident = head, 500000
    for number, (name, headwords) in enumerate(SECTIONS):
        lines.append('<Section id="%d" Name=%s Options="0">' % (400000 + number, quoteattr(name)))
        for h in headwords:
            lines.append('<Lemma id="%d" LemmaSign=%s HomNum="0"><Sense id="%d"><TE id="%d">%s</TE></Sense></Lemma>'
                         % (ident, quoteattr(h), ident + 1, ident + 2, escape("text of " + h)))
            ident += 10
        lines.append("</Section>")
    lines += ["</Database>", "</zedralexicon>", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def without_parentheses(text):
    out, depth = [], 0
    for c in text:
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


def score100(headword):
    text = re.sub(" +", " ", headword.strip())
    words = set()
    if "(" in text or ")" in text:
        words.add(text)
    for m in re.finditer(SPLITTER, text):
        for part in m.groups():
            part = part.strip()
            if part and part != text:
                words.add(part)
    cleaned = re.sub(" +", " ", without_parentheses(text).strip()).lower()
    if cleaned:
        words.add(cleaned)
    return words


def expect(export):
    rows = []
    for lemma in ET.parse(export).getroot().iter("Lemma"):
        headword = lemma.get("LemmaSign")
        rows += ["%s\t%s" % (headword, w) for w in score100(headword)]
    for row in sorted(rows, key=lambda r: r.encode("utf-8")):
        print(row)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "expect":
        expect(sys.argv[2])
    else:
        sys.exit(__doc__)
