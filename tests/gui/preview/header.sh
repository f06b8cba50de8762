#!/usr/bin/env bash
# The preview header's toolbar links clicked in the real editor on the sample (header_scenario),
# then the document's native XML written after "Apply Actions (tagged)" read back with Python: the
# two tagged entries have no References left, the untagged one keeps its own, and the document
# holds the number of References the scenario counted.
# usage: header.sh <zd_preview_header_scenario> <sample.zddict> <screenshot folder>
check=preview-header
screen=1280x1024x24
source "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/install-deps)"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SCENARIO_WORK=$tmp ZD_PREVIEW_SHOTS=$shots timeout -k 10 200 "$prog" --nouserinteraction "$tmp/sample.zddict" \
    >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
[ -s "$tmp/after.xml" ] || fail "no native XML was written after the actions"
python3 - "$tmp/after.xml" "$tmp/out" <<'PY' || fail "the native XML read back does not show the actions on the tagged entries only"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
lines = open(sys.argv[2], encoding='utf-8', errors='replace').read().splitlines()
tagged = [l[7:] for l in lines if l.startswith('TAGGED ')]
untagged = [l[9:] for l in lines if l.startswith('UNTAGGED ')]
expected = int([l for l in lines if l.startswith('REFERENCES ')][-1].split()[1])
def refs(e):
    return sum(1 for x in e.iter() if x.tag == 'References')
entries = {}
for lemma in root.iter('Lemma'):
    entries.setdefault(lemma.get('LemmaSign'), []).append(lemma)
ok = True
for name in tagged:
    n = sum(refs(e) for e in entries.get(name, []))
    print('tagged %s: %d references' % (name, n), file=sys.stderr)
    ok &= name in entries and n == 0
for name in untagged:
    n = sum(refs(e) for e in entries.get(name, []))
    print('untagged %s: %d references' % (name, n), file=sys.stderr)
    ok &= n > 0
total = refs(root)
print('references in the document: %d (expected %d)' % (total, expected), file=sys.stderr)
ok &= len(tagged) == 2 and total == expected
sys.exit(0 if ok else 1)
PY
echo "PASS: the native XML read back: the two tagged entries lost their references, no other entry did" >&2
exit 0
