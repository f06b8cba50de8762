#!/usr/bin/env bash
# User statistics in the real editor (accounts_scenario.cpp): the sample's entries get three
# users' change dates over 300 days; the dialog draws the charts, redraws for 14 days and a cap of
# 500, and exports the day counts through the save dialog, which is answered here by typing the
# path. Python recounts the days from the native XML the scenario wrote: the export must equal it.
# usage: stats.sh <zd_accounts_scenario> <sample.zddict> <screenshot folder>
check=userstats
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_ACCOUNTS_SCENARIO=stats ZD_ACCOUNTS_WORK="$work" ZD_ACCOUNTS_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the scenario ran to its end" "statistics"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
[ -s "$work/stats.csv" ] || fail "the export wrote nothing"
/usr/bin/python3 - "$work/stats.xml" "$work/stats.csv" <<'PY' || fail "the export differs from Python's recount"
import collections, datetime, re, sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
expected = []
today = datetime.date.today()
for section in root.iter('Section'):
    lemmas = [l for l in section if l.tag == 'Lemma']
    if len(lemmas) < 2:
        continue
    days = collections.Counter()
    for l in lemmas:
        m = re.match(r'(\d{4})-(\d\d)-(\d\d)', l.get('Modified', ''))
        if not m:
            continue
        d = datetime.date(*map(int, m.groups()))
        if d.year >= 1900 and d <= today + datetime.timedelta(days=1):
            days[d] += 1
    if not days:
        continue
    d, last = min(days), max(days)
    while d <= last:
        expected.append(f'{d.isoformat()},{days[d]}')
        d += datetime.timedelta(days=1)
got = open(sys.argv[2]).read().splitlines()
if got != expected:
    print(f'export has {len(got)} lines, Python counts {len(expected)}', file=sys.stderr)
    for a, b in zip(got, expected):
        if a != b:
            print(f'first difference: {a!r} against {b!r}', file=sys.stderr)
            break
    sys.exit(1)
print(f'PASS: the export equals Python\'s recount ({len(got)} days)', file=sys.stderr)
PY
for shot in stats-180 stats-14 stats-500; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "user statistics: charts redrawn by the choices, the export equal to Python's recount"
