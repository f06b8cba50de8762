#!/usr/bin/env bash
# A stress run during which an edit drops its reference-cache update: the checks after the next
# action catch it, the program ends with the failed-check status (3) and the run's report names
# the seed, the failure and the last actions.
# usage: dropref.sh <zd_stresstest_scenario> <Monkey.txt> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-dropref
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 config=$2 sample=$3
preseed_attended fonts
cp "$sample" "$tmp/source.zddict" || fail "no sample at $sample"
{ cat "$config"; printf 'datasource=%s\n' "$tmp/source.zddict"; } >"$tmp/Monkey.txt"
ZD_STRESS_SCENARIO=dropref timeout -k 10 150 "$prog" --stresstestenable 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed 5150 --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
grep -E "^(PASS|FAIL|INFO)" "$tmp/out" >&2
[ "$rc" -eq 3 ] || fail "exit status $rc, not the failed-check status 3"
report=$(find "$tmp" -name StressTestReport.txt | head -n 1)
[ -n "$report" ] || fail "no report"
grep -q "^Seed: 5150 " "$report" || fail "the report does not name the seed"
grep -Eq "REFCACHECHECKFAIL: section 0: (references node [0-9]+ of entry [0-9]+ .* is not in the cache|0 in cache but not in tree, 1 in tree but not in cache)" "$report" ||
  { cat "$report" >&2; fail "the report does not name the reference-cache failure"; }
grep -q "SELECT_FIRST_ENTRY" "$report" || fail "the report does not list the last actions"
[ -f "$(dirname "$report")/document-at-failure.xml" ] || fail "the document was not written beside the report"
echo "PASS: the dropped reference-cache update was caught within the run (exit 3, report)"
exit 0
