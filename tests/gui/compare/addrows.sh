#!/usr/bin/env bash
# Add with several rows selected, on the sample dictionary (compare_scenario.cpp, run "addrows").
# Made here from the sample: the other copy has four new entries (zebra and zinc refer to zorro,
# zebra also to the second sense of zulu) and one changed entry nobody refers to. The program
# Ctrl+clicks the rows of zebra, zinc, zulu and the changed pair, clicks Add once (one message
# tells of both references to zorro, which stays unselected), saves and opens the file again.
# Python then reads the export with every reference as the entry and sense it leads to: the pair's
# entry is homonym 1 and the other's is homonym 2, zebra leads to zulu's second sense, the
# references to zorro are left out and nothing else changed.
# usage: addrows.sh <zd_compare_scenario> <sample.xml> <folder of the compare scripts>
check=compare-addrows
. "$(dirname "$0")/comparecheck.sh"

python3 - "$sample" "$work" <<'PY' || fail "the two copies of the sample could not be made"
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
work = sys.argv[2]
first = next(i for i, l in enumerate(lines) if l.startswith("<Section "))
end = next(i for i, l in enumerate(lines) if i > first and l.startswith("</Section>"))
targets = set()
for l in lines:
    targets.update(re.findall(r'(?:lemmaid|senseid)="(\d+)"', l))
entries = [i for i in range(first + 1, end) if lines[i].startswith("<Lemma ")]
# The changed entry: homonym 0, holding no reference and referred to by none.
changed = next(i for i in entries if 'HomNum="0"' in lines[i] and "<References" not in lines[i]
               and not set(re.findall(r' id="(\d+)"', lines[i])) & targets and "<TE " in lines[i])
word = re.search(r'LemmaSign="([^"]*)"', lines[changed]).group(1)
other = list(lines)
other[changed] = re.sub(r'(<TE id="\d+">)([^<]*)(</TE>)', r'\1\2 rev\3', lines[changed], count=1)
new = [
    '<Lemma id="91001" LemmaSign="zebra" HomNum="0" Incomplete="0"><Sense id="91002" POS="2" Number="1">'
    '<TE id="91003">zebra</TE></Sense><References id="91004"><reflemma lemmaid="91030" type="2">'
    '<refsense senseid="91034"/></reflemma><reflemma lemmaid="91020" type="2"/></References></Lemma>',
    '<Lemma id="91010" LemmaSign="zinc" HomNum="0" Incomplete="0"><Sense id="91011" POS="2" Number="1">'
    '<TE id="91012">zink</TE></Sense><References id="91013"><reflemma lemmaid="91020" type="2"/>'
    '</References></Lemma>',
    '<Lemma id="91020" LemmaSign="zorro" HomNum="0" Incomplete="0"><Sense id="91021" POS="2" Number="1">'
    '<TE id="91022">vos</TE></Sense></Lemma>',
    '<Lemma id="91030" LemmaSign="zulu" HomNum="0" Incomplete="0"><Sense id="91031" POS="2" Number="1">'
    '<TE id="91032">zoeloe</TE></Sense><Sense id="91034" POS="2" Number="2"><TE id="91035">taal</TE></Sense>'
    '</Lemma>',
]
other[end:end] = new
open(work + "/addrows-current.xml", "w", encoding="utf-8").write("\n".join(lines))
open(work + "/addrows-other.xml", "w", encoding="utf-8").write("\n".join(other))
open(work + "/changed.txt", "w", encoding="utf-8").write(word + "\n")
print("changed entry: %s" % word, file=sys.stderr)
PY

ZD_COMPARE_RUN=addrows timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the add-rows run ended" "addrows"
python3 - "$work" <<'PY' || fail "the saved dictionary does not hold what the Add of several rows took over"
import sys
import xml.etree.ElementTree as ET
work = sys.argv[1]
word = open(work + "/changed.txt", encoding="utf-8").read().strip()
def read(path):
    """The first section's entries by (lemma sign, homonym number), each reference read as the
    entry (and sense, by its numbers) it leads to, the entry's own homonym number left out; and
    the references leading nowhere."""
    root = ET.parse(path).getroot()
    sections = root.find("Database").findall("Section")
    where = {}
    for section in sections:
        for lemma in section.findall("Lemma"):
            key = (lemma.get("LemmaSign"), lemma.get("HomNum"))
            where[lemma.get("id")] = ("entry",) + key
            def senses(node, path):
                for child in node:
                    if child.tag == "Sense":
                        where[child.get("id")] = ("sense",) + key + (path + (child.get("Number"),),)
                        senses(child, path + (child.get("Number"),))
            senses(lemma, ())
    dangling = []
    def sig(node, top=False):
        attrs = []
        for k, v in sorted(node.attrib.items()):
            if k == "id" or (top and k == "HomNum"):
                continue
            if k in ("lemmaid", "senseid"):
                if v not in where:
                    dangling.append((k, v))
                v = where.get(v, ("nowhere", v))
            attrs.append((k, v))
        return (node.tag, tuple(attrs), (node.text or "").strip(), tuple(sig(c) for c in node))
    out = {(l.get("LemmaSign"), int(l.get("HomNum") or 0)): sig(l, True) for l in sections[0].findall("Lemma")}
    return out, dangling, sections
(current, _, _), (other, _, _) = read(work + "/current.xml"), read(work + "/other.xml")
after, dangling, _ = read(work + "/reopened.xml")
faults = []
if dangling:
    faults.append("references leading nowhere after the merge: %s" % dangling[:5])
# What the file should hold: the current entries, the changed one as homonym 1 and the other's as
# homonym 2, and zebra, zinc and zulu as the other has them without the references to zorro.
def without_zorro(sig):
    tag, attrs, text, children = sig
    children = tuple(without_zorro(c) for c in children
                     if not (c[0] == "reflemma" and ("lemmaid", ("entry", "zorro", "0")) in c[1]))
    return (tag, attrs, text, children)
want = dict(current)
del want[(word, 0)]
want[(word, 1)] = current[(word, 0)]
want[(word, 2)] = other[(word, 0)]
for name in ("zebra", "zinc", "zulu"):
    want[(name, 0)] = without_zorro(other[(name, 0)])
if set(after) != set(want):
    faults.append("entries: missing %s, extra %s" % (sorted(set(want) - set(after)), sorted(set(after) - set(want))))
for key in sorted(set(want) & set(after)):
    if after[key] != want[key]:
        faults.append("%s is not what it should be:\n%s\n%s" % (key, after[key], want[key]))
zebra = str(after.get(("zebra", 0)))
if "('sense', 'zulu', '0', ('2',))" not in zebra:
    faults.append("zebra does not lead to the second sense of zulu: %s" % zebra)
print("entries: %d, the changed entry: %s" % (len(after), word), file=sys.stderr)
if faults:
    sys.exit("\n".join(faults[:10]))
PY

echo "compare-addrows: four rows added by one Add, one report, saved, read again and held against the two copies by Python"
exit 0
