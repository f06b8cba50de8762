#!/usr/bin/env python3
"""Two English-Dutch dictionaries from Debian's FreeDict word lists.

  freedict_pair.py SAMPLE.xml OUTDIR
      writes OUTDIR/eng-nld.xml from dict-freedict-eng-nld and OUTDIR/nld-eng-inverted.xml from
      dict-freedict-nld-eng turned around (every English translation of a Dutch headword becomes
      an English entry with that Dutch word as a translation), both as native XML in the
      structure of the sample dictionary (its declarations and style set, then the entries).

native_compare.py compares the two files the program exports of them.

Headwords are kept when they are lower-case ASCII letters only, so that the section's collation
and Python's exact keys tell the same entries apart.
"""
import gzip
import re
import sys
from xml.sax.saxutils import escape, quoteattr

DICTD = "/usr/share/dictd/"
B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
WORD = re.compile(r"^[a-z]+$")


def decode(number):
    value = 0
    for c in number:
        value = value * 64 + B64.index(c)
    return value


def read_dictd(name):
    """(headword, [sense: [translations]]) in the order of the index."""
    data = gzip.open(DICTD + name + ".dict.dz").read()
    entries = []
    with open(DICTD + name + ".index", encoding="utf-8") as index:
        for line in index:
            word, offset, length = line.rstrip("\n").split("\t")
            if word.startswith("00database"):
                continue
            body = data[decode(offset):decode(offset) + decode(length)].decode("utf-8")
            lines = [l.strip() for l in body.split("\n") if l.strip()]
            if not lines:
                continue
            head = re.sub(r"\s*/[^/]*/\s*$", "", lines[0]).strip()
            senses = []
            for l in lines[1:]:
                l = re.sub(r"^\d+\.\s*", "", l)
                terms = [t.strip() for t in l.split(",") if t.strip()]
                if terms:
                    senses.append(terms)
            entries.append((head, senses))
    return entries


def lemma_xml(lemma, hom, senses):
    out = ["<Lemma LemmaSign=%s HomNum=\"%d\" Incomplete=\"0\">" % (quoteattr(lemma), hom)]
    for n, terms in enumerate(senses, 1):
        out.append("<Sense Number=\"%d\">" % n)
        out.extend("<TE>%s</TE>" % escape(t) for t in terms)
        out.append("</Sense>")
    out.append("</Lemma>")
    return "".join(out)


def write_dictionary(sample, path, name, entries):
    with open(sample, encoding="utf-8") as f:
        text = f.read()
    prolog = text[:text.index("<Database")]
    by_word = {}
    order = []
    for head, senses in entries:
        if head not in by_word:
            by_word[head] = []
            order.append(head)
        by_word[head].append(senses)
    with open(path, "w", encoding="utf-8") as out:
        out.write(prolog)
        out.write("<Database Name=%s>\n<Section Name=\"English\" Options=\"0\" xml:lang=\"en\">\n" % quoteattr(name))
        for head in order:
            homs = by_word[head]
            for i, senses in enumerate(homs):
                out.write(lemma_xml(head, i + 1 if len(homs) > 1 else 0, senses) + "\n")
        out.write("</Section>\n<Section Name=\"Dutch\" Options=\"0\" xml:lang=\"nl\">\n</Section>\n</Database>\n")
        out.write("</zedralexicon>\n")


def make(sample, outdir):
    forward = []
    for head, senses in read_dictd("freedict-eng-nld"):
        if WORD.match(head) and senses:
            # A single sense lists its translations in order, as the inverted file does.
            forward.append((head, [sorted(senses[0])] if len(senses) == 1 else senses))
    inverted = {}
    for head, senses in read_dictd("freedict-nld-eng"):
        for terms in senses:
            for english in terms:
                if WORD.match(english):
                    inverted.setdefault(english, set()).add(head)
    backward = [(word, [sorted(dutch)]) for word, dutch in sorted(inverted.items())]
    write_dictionary(sample, outdir + "/eng-nld.xml", "English-Dutch", forward)
    write_dictionary(sample, outdir + "/nld-eng-inverted.xml", "Dutch-English inverted", backward)


if __name__ == "__main__":
    make(sys.argv[1], sys.argv[2])
