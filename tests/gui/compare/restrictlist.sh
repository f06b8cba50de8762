#!/usr/bin/env bash
# Merge by same ID with a list-value restriction on the sample (compare_scenario.cpp, run
# "restrictlist"): the other copy's "bird" has two new senses, a noun and a verb; with only "noun"
# ticked for Sense::POS on the merge-restrictions page, Merge takes the noun sense alone. After
# File > Save and a reopen, Python reads the export: bird holds its own sense and the noun sense,
# every other entry is the sample's.
# usage: restrictlist.sh <zd_compare_scenario> <sample.xml> <folder of the compare scripts>
check=compare-restrictlist
. "$(dirname "$0")/comparecheck.sh"

python3 - "$sample" "$work" <<'PY' || fail "the two copies of the sample could not be made"
import sys
text = open(sys.argv[1], encoding="utf-8").read()
work = sys.argv[2]
start = text.index('<Lemma id="180" LemmaSign="bird"')
end = text.index("</Lemma>", start)
added = ('<Sense id="90010" POS="2" Number="2"><TE id="90011">edor noun</TE></Sense>'
         '<Sense id="90012" POS="3" Number="3"><TE id="90013">edor verb</TE></Sense>')
open(work + "/sample-current.xml", "w", encoding="utf-8").write(text)
open(work + "/sample-other.xml", "w", encoding="utf-8").write(text[:end] + added + text[end:])
PY

ZD_COMPARE_RUN=restrictlist timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the restriction run ended" "restrictlist"
python3 - "$work" <<'PY' || fail "the saved dictionary is not the sample with the noun sense"
import sys
import xml.etree.ElementTree as ET
work = sys.argv[1]
def entries(path):
    out = {}
    for i, section in enumerate(ET.parse(path).getroot().find("Database").findall("Section")):
        for lemma in section.findall("Lemma"):
            out[(i, lemma.get("LemmaSign"), lemma.get("HomNum"))] = lemma
    return out
before, after = entries(work + "/current.xml"), entries(work + "/reopened.xml")
faults = []
if set(before) != set(after):
    faults.append("the entries differ: %s" % sorted(set(before) ^ set(after))[:5])
bird = after.get((0, "bird", "0"))
senses = [(s.get("POS"), [t.text for t in s.findall("TE")]) for s in bird.findall("Sense")] if bird is not None else None
if senses != [("2", ["edor"]), ("2", ["edor noun"])]:
    faults.append("bird's senses: %s" % senses)
def sig(node):
    return (node.tag, sorted(node.attrib.items()), (node.text or "").strip(), [sig(c) for c in node])
changed = [k for k in before if k in after and k != (0, "bird", "0") and sig(before[k]) != sig(after[k])]
if changed:
    faults.append("%d other entries changed, e.g. %s" % (len(changed), changed[0]))
if faults:
    sys.exit("\n".join(faults))
PY
echo "compare-restrictlist: only the sense with the ticked list value was merged, saved and read back"
exit 0
