#!/usr/bin/env bash
# Compare and merge on the sample dictionary, which has cross-references and homonyms
# (compare_scenario.cpp, run "sample"). Made here from the sample: the current copy is the sample,
# the other copy has changed entries on both ends of references, a third homonym and a new entry
# holding a reference. The program adds and replaces everything by one
# batch, saves, opens the file again and compares again; Python then holds the export against the
# other copy with every reference read as the entry and sense it leads to.
# usage: sample.sh <zd_compare_scenario> <sample.xml> <folder of the compare scripts>
check=compare-sample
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
def ids(l):
    return set(re.findall(r' id="(\d+)"', l))
def changed(l):
    return re.sub(r'(<TE id="\d+">)([^<]*)(</TE>)', r'\1\2 rev\3', l, count=1)
entries = [i for i in range(first + 1, end) if lines[i].startswith("<Lemma ")]
current = lines
# The other copy: five entries holding references and three entries references lead to changed,
# a third homonym after a second one, and a new entry holding a reference.
other = list(lines)
holders = [i for i in entries if "<References" in lines[i]][:5]
led_to = [i for i in entries if ids(lines[i]) & targets and i not in holders][:3]
for i in holders + led_to:
    other[i] = changed(other[i])
bird = next(lines[i] for i in entries if 'LemmaSign="bird"' in lines[i])
lemma, sense = re.search(r'<Lemma id="(\d+)"', bird).group(1), re.search(r'<Sense id="(\d+)"', bird).group(1)
other.insert(end, '<Lemma id="90001" LemmaSign="zebra" HomNum="0" Incomplete="0"><Sense id="90002" POS="2" '
             'Number="1"><TE id="90003">zebrat</TE></Sense><References id="90004"><reflemma lemmaid="%s" '
             'type="2"><refsense senseid="%s"/></reflemma></References></Lemma>' % (lemma, sense))
second = next(i for i in entries if 'HomNum="2"' in lines[i])
word = re.search(r'LemmaSign="([^"]*)"', lines[second]).group(1)
other.insert(second + 1, '<Lemma id="90005" LemmaSign="%s" HomNum="3" Incomplete="0"><Sense id="90006" POS="2" '
             'Number="1"><TE id="90007">thirdly</TE></Sense></Lemma>' % word)
open(work + "/sample-current.xml", "w", encoding="utf-8").write("\n".join(current))
open(work + "/sample-other.xml", "w", encoding="utf-8").write("\n".join(other))
print("changed %d entries, a third homonym of %s" % (len(holders + led_to), word), file=sys.stderr)
PY

ZD_COMPARE_RUN=sample timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the sample run ended" "sample"
python3 - "$work" <<'PY' || fail "the saved dictionary is not the other copy"
import sys
import xml.etree.ElementTree as ET
work = sys.argv[1]
def read(path):
    """Both sections' entries by (lemma sign, homonym number), each reference read as the entry
    (and sense, by its numbers) it leads to; and the references leading nowhere."""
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
    def sig(node):
        attrs = []
        for k, v in sorted(node.attrib.items()):
            if k == "id":
                continue
            if k in ("lemmaid", "senseid"):
                if v not in where:
                    dangling.append((k, v))
                v = where.get(v, ("nowhere", v))
            attrs.append((k, v))
        return (node.tag, tuple(attrs), (node.text or "").strip(), tuple(sig(c) for c in node))
    out = []
    for section in sections:
        out.append({(l.get("LemmaSign"), int(l.get("HomNum") or 0)): sig(l) for l in section.findall("Lemma")})
    return out, dangling
(other, dangling_other), (after, dangling) = read(work + "/other.xml"), read(work + "/reopened.xml")
current, _ = read(work + "/current.xml")
faults = []
if dangling:
    faults.append("references leading nowhere after the merge: %s" % dangling[:5])
if set(after[0]) != set(other[0]):
    faults.append("entries differ: missing %s, extra %s" % (sorted(set(other[0]) - set(after[0]))[:5],
                                                          sorted(set(after[0]) - set(other[0]))[:5]))
unequal = sorted(k for k in other[0] if k in after[0] and after[0][k] != other[0][k])
if unequal:
    faults.append("%d entries are not the other's, e.g. %s:\n%s\n%s" % (len(unequal), unequal[0],
                  after[0][unequal[0]], other[0][unequal[0]]))
if after[1] != current[1]:
    faults.append("the second section changed")
homonyms = sum(1 for k in after[0] if k[1] > 0)
refs = sum(str(s).count("'reflemma'") for s in after[0].values())
print("entries: %d, homonyms: %d, references: %d" % (len(after[0]), homonyms, refs), file=sys.stderr)
if faults:
    sys.exit("\n".join(faults))
PY

echo "compare-sample: merged, saved, read again and compared again; Python finds the other copy with its references"
exit 0
