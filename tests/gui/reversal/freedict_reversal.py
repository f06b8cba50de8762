#!/usr/bin/env python3
"""The full reversal's window check on real data, the Python side.

make <sample.xml> <index> <dict.dz> <out.xml>
    A two-section native XML document in the sample's structure: a Dutch section filled from a
    FreeDict dictd dictionary (one sense with one TE per equivalent) and an empty English
    section; both sections name the TE element's text as their equivalent field.
cancelled <before.xml> <after.xml> <created> <added>
    A run cancelled part-way: the counts against what the export shows added, and nothing
    half-made (each source entry reversed whole or not at all, a prefix of the section).
check <before.xml> <after.xml> <created> <added> [word limit]
    The counts the summary gave against the prediction from the export before the run, and
    every (Dutch headword, English equivalent) pair of the source as an English entry carrying
    the Dutch headword.
same <a.xml> <b.xml>
    The two exports hold the same entries (node IDs and time stamps aside), none marked changed
    or new in b that was not in a.
"""
import gzip
import re
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def b64(s):
    n = 0
    for c in s:
        n = n * 64 + B64.index(c)
    return n


def freedict_pairs(index, dictdz):
    data = gzip.open(dictdz).read()
    entries = []
    for line in open(index, encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 3 or parts[0].startswith("00database") or not parts[0].strip():
            continue
        head = parts[0].strip()
        text = data[b64(parts[1]):b64(parts[1]) + b64(parts[2])].decode("utf-8")
        lines = text.split("\n")
        equivalents = []
        for l in lines[1:]:
            l = re.sub(r"^\s*\d+\.\s*", "", l).strip()
            for eq in l.split(","):
                eq = eq.strip()
                if eq and eq not in equivalents:
                    equivalents.append(eq)
        if equivalents:
            entries.append((head, equivalents))
    return entries


def make(sample, index, dictdz, out):
    text = open(sample, encoding="utf-8").read()
    head = text[:text.index("<Database")]
    head = re.sub(r"<specialtypes>.*?</specialtypes>",
                  '<specialtypes>\n<special type="0" section="2" attr="#PCDATA" elem="TE"/>\n'
                  '<special type="0" section="3" attr="#PCDATA" elem="TE"/>\n</specialtypes>', head, flags=re.S)
    seen = set()
    next_id = [10]

    def nid():
        next_id[0] += 1
        return next_id[0]
    rows = []
    for lemma, eqs in freedict_pairs(index, dictdz):
        if lemma in seen:
            continue
        seen.add(lemma)
        senses = "".join('<Sense id="%d"><TE id="%d">%s</TE></Sense>' % (nid(), nid(), escape(e)) for e in eqs)
        rows.append('<Lemma id="%d" LemmaSign=%s HomNum="0" Incomplete="0">%s</Lemma>' % (nid(), quoteattr(lemma), senses))
    with open(out, "w", encoding="utf-8") as f:
        f.write(head)
        f.write('<Database id="1" Name="Nederlands - English (FreeDict)">\n')
        f.write('<Section id="2" Name="Nederlands" Options="0" xml:lang="nl">\n')
        f.write("\n".join(rows))
        f.write('\n</Section>\n<Section id="3" Name="English" Options="0" xml:lang="en">\n</Section>\n')
        f.write("</Database>\n</zedralexicon>\n")
    print("made %d Dutch entries" % len(rows))


def sections(path):
    """Per section: a list of (lemma, [TE texts], attributes) in file order."""
    root = ET.parse(path).getroot()
    out = []
    for sec in root.iter("Section"):
        entries = []
        for lemma in sec.findall("Lemma"):
            tes = ["".join(te.itertext()).strip() for te in lemma.iter("TE")]
            entries.append((lemma.get("LemmaSign"), tes, dict(lemma.attrib)))
        out.append(entries)
    return out


def words(text):
    return len(text.split())


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def check(before, after, created, added, limit=-1):
    src, tgt = sections(before)
    if tgt:
        fail("the English section of the export before the run is not empty")
    # The prediction: each equivalent (within the word limit) an English entry, each
    # (equivalent, headword) pair once.
    pairs = set()
    lemmas = set()
    for lemma, tes, _ in src:
        for te in tes:
            if not te or (limit != -1 and words(te) > limit):
                continue
            lemmas.add(te)
            pairs.add((te, lemma))
    if (created, added) != (len(lemmas), len(pairs)):
        fail("the summary says %d created, %d added; Python predicts %d and %d"
             % (created, added, len(lemmas), len(pairs)))
    _, tgt_after = sections(after)
    carried = {}
    for lemma, tes, attrs in tgt_after:
        carried.setdefault(lemma, set()).update(tes)
        if attrs.get("Incomplete") != "1":
            fail("the new English entry %r is not marked incomplete" % lemma)
    missing = [p for p in pairs if p[1] not in carried.get(p[0], set())]
    if missing:
        fail("%d pairs are missing, e.g. %r" % (len(missing), missing[:3]))
    if len(tgt_after) != len(lemmas):
        fail("the English section has %d entries, expected %d" % (len(tgt_after), len(lemmas)))
    if limit != -1:
        long = [l for l, _, _ in tgt_after if words(l) > limit]
        if long:
            fail("reversed headwords with more than %d words: %r" % (limit, long[:3]))
    print("PASS: %d English entries carry all %d pairs, as the summary counted" % (len(lemmas), len(pairs)))


def cancelled(before, after, created, added):
    """A run cancelled part-way: the summary's counts are what the export shows added, every
    pair added is one of the source's, and the run stopped before the end."""
    src, _ = sections(before)
    pairs = set()
    for lemma, tes, _ in src:
        for te in tes:
            if te:
                pairs.add((te, lemma))
    lemmas = {te for te, _ in pairs}
    _, tgt_after = sections(after)
    carried = set()
    for lemma, tes, attrs in tgt_after:
        carried.update((lemma, te) for te in tes)
        if attrs.get("Incomplete") != "1":
            fail("the new English entry %r is not marked incomplete" % lemma)
    if (created, added) != (len(tgt_after), len(carried)):
        fail("the summary says %d created, %d added; the export holds %d entries and %d pairs"
             % (created, added, len(tgt_after), len(carried)))
    strange = carried - pairs
    if strange:
        fail("%d pairs added that the source does not hold, e.g. %r" % (len(strange), sorted(strange)[:3]))
    # Nothing half-made: every new entry carries a headword, the homonym numbers of each lemma
    # sign are 0 alone or 1..n, and the run stopped between two source entries: the source
    # entries whose pairs are all there come first, in section order, and none after them has any.
    empty = [lemma for lemma, tes, _ in tgt_after if not any(tes)]
    if empty:
        fail("%d English entries carry no headword, e.g. %r" % (len(empty), empty[:3]))
    numbers = {}
    for lemma, _, attrs in tgt_after:
        numbers.setdefault(lemma, []).append(int(attrs.get("HomNum", "0")))
    for lemma, nums in numbers.items():
        if sorted(nums) != ([0] if len(nums) == 1 else list(range(1, len(nums) + 1))):
            fail("the homonyms of %r are numbered %r" % (lemma, nums))
    states = []
    for lemma, tes, _ in src:
        mine = {(te, lemma) for te in tes if te}
        done = len(mine & carried)
        if 0 < done < len(mine):
            fail("the source entry %r was reversed half: %d of its %d pairs" % (lemma, done, len(mine)))
        if mine:
            states.append(done > 0)
    first_missing = states.index(False) if False in states else len(states)
    if any(states[first_missing:]):
        fail("source entries after the first one left out were reversed: the run did not stop between two entries")
    if not 0 < len(carried) < len(pairs) or not 0 < len(tgt_after) < len(lemmas):
        fail("the cancelled run added %d of %d pairs and %d of %d entries: not part of the way"
             % (len(carried), len(pairs), len(tgt_after), len(lemmas)))
    print("PASS: the cancelled run added %d of %d pairs in %d entries, as its summary counted, and stopped "
          "after the first %d of %d source entries" % (len(carried), len(pairs), len(tgt_after), first_missing,
                                                     len(states)))


def normal(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r' id="\d+"', "", text)
    text = re.sub(r' (Changed|Created|Modified)[A-Za-z]*="[^"]*"', "", text)
    return text


def same(a, b):
    if normal(a) != normal(b):
        fail("the exports %s and %s differ" % (a, b))
    print("PASS: the exports are the same")


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "make":
        make(*sys.argv[2:6])
    elif cmd == "check":
        check(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]),
              int(sys.argv[6]) if len(sys.argv) > 6 else -1)
    elif cmd == "cancelled":
        cancelled(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif cmd == "same":
        same(sys.argv[2], sys.argv[3])
    else:
        fail("unknown command " + cmd)
