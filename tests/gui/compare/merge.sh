#!/usr/bin/env bash
# The merge actions on the FreeDict pair (compare_scenario.cpp, run "merge"): single rows by their
# buttons and Ctrl+Insert, the batch "add all" cancelled half-way and run again, File > Save and the
# saved file opened again. Python then holds its native XML export against the two files the
# compare started from: every other-only entry is there with the other's content and key, every
# current-only entry is unchanged (the one deleted is gone), and comparing again leaves no
# other-only row; a "merge all" with the senses unticked on the merge-restrictions page leaves
# every entry's children as they were.
# usage: merge.sh <zd_compare_scenario> <sample.xml> <folder of freedict_pair.py and native_compare.py>
check=compare-merge
. "$(dirname "$0")/comparecheck.sh"
freedict_pair

ZD_COMPARE_RUN=merge timeout -k 10 500 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "replaced.xml: the native XML export of what was read is written" "merge"
python3 - "$scripts" "$work" <<'PY' || fail "the saved dictionary does not hold what the merge took over"
import sys
sys.path.insert(0, sys.argv[1])
from native_compare import entries
work = sys.argv[2]
before, other, merged = (entries(work + "/" + n) for n in ("current.xml", "other.xml", "merged.xml"))
touched = {}
for line in open(work + "/touched.txt", encoding="utf-8"):
    what, lemma, hom = line.rstrip("\n").split("\t")
    touched[(lemma, int(hom))] = what
faults = []
for key, sig in other.items():
    if key not in before and merged.get(key) != sig:
        faults.append("other-only %s: %s" % (key, "missing" if key not in merged else "not the other's content"))
for key, sig in before.items():
    if key in other:
        continue
    if touched.get(key) == "deleted":
        if key in merged:
            faults.append("deleted %s is still there" % (key,))
    elif merged.get(key) != sig:
        faults.append("current-only %s changed" % (key,))
for key, what in touched.items():
    if what == "replaced" and merged.get(key) != other.get(key):
        faults.append("replaced %s is not the other's entry" % (key,))
again = sorted(k for k in other if k not in merged)
if again:
    faults.append("%d other-only rows after the merge, e.g. %s" % (len(again), again[:3]))
added = sum(1 for k in other if k not in before)
print("other-only entries taken over: %d; rows checked: %d" % (added, len(merged)), file=sys.stderr)
# Merge all: each differing entry holds its children, then the other's that were no duplicate
# (equal subtrees, sense numbers included, as the program compares), sense numbers aside.
import xml.etree.ElementTree as ET
def children(path):
    out = {}
    for lemma in ET.parse(path).getroot().find("Database").findall("Section")[0].findall("Lemma"):
        out[(lemma.get("LemmaSign", ""), int(lemma.get("HomNum", "0") or 0))] = list(lemma)
    return out
def sig(node, numbers=True):
    attrs = tuple((k, v) for k, v in node.attrib.items() if k != "id" and (numbers or k != "Number"))
    return (node.tag, attrs, node.text or "", tuple(sig(c, numbers) for c in node), node.tail or "")
start, theirs, after = children(work + "/merged.xml"), children(work + "/other.xml"), children(work + "/mergedall.xml")
start_entries = entries(work + "/merged.xml")
checked = 0
for key, mine in start.items():
    if key not in theirs or start_entries.get(key) == other.get(key):
        continue
    have = {sig(c) for c in mine}
    want = [sig(c, False) for c in mine] + [sig(o, False) for o in theirs[key] if sig(o) not in have]
    if [sig(c, False) for c in after.get(key, [])] != want:
        faults.append("merge all: %s does not hold its children and the other's new ones" % (key,))
    checked += 1
print("merged entries checked: %d" % checked, file=sys.stderr)
# "Merge all" with the senses left out on the restrictions page: no entry gained or lost a child.
restricted = children(work + "/restricted.xml")
if set(restricted) != set(start):
    faults.insert(0, "merge with the senses left out: the entries are not those saved before it")
kept = [k for k, mine in start.items() if [sig(c) for c in restricted.get(k, [])] == [sig(c) for c in mine]]
if len(kept) != len(start):
    faults.insert(0, "merge with the senses left out changed %d entries, e.g. %s" %
                  (len(start) - len(kept), sorted(set(start) - set(kept))[:3]))
print("entries left as they were with the senses left out: %d" % len(kept), file=sys.stderr)
replaced = entries(work + "/replaced.xml")
unequal = sorted(k for k in replaced if k in other and replaced[k] != other[k])
if unequal:
    faults.append("%d pairs differ after 'replace always', e.g. %s:\n%s\n%s" % (len(unequal), unequal[:3],
                  replaced[unequal[0]], other[unequal[0]]))
if faults:
    sys.exit("\n".join(faults[:20]))
PY

echo "compare-merge: single rows, the batch cancelled half-way and run again, saved and read again by Python"
exit 0
