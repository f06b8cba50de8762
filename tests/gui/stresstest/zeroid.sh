#!/usr/bin/env bash
# A stress run given MONKEY_SET_ZERO_ID as a programmed action: the checks after the action catch
# the element node left without an ID, the program ends with the failed-check status (3) and the
# run's report names the node (its element and entry), the seed and the last actions.
# usage: zeroid.sh <zd_stresstest_scenario> <Monkey.txt> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-zeroid
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 config=$2 sample=$3
preseed_attended fonts
cp "$sample" "$tmp/source.zddict" || fail "no sample at $sample"
{ cat "$config"; printf 'datasource=%s\n' "$tmp/source.zddict"; } >"$tmp/Monkey.txt"
ZD_STRESS_SCENARIO=zeroid timeout -k 10 150 "$prog" --stresstestenable 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed 5150 --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
grep -E "^(PASS|FAIL|INFO)" "$tmp/out" >&2
[ "$rc" -eq 3 ] || fail "exit status $rc, not the failed-check status 3"
report=$(find "$tmp" -name StressTestReport.txt | head -n 1)
[ -n "$report" ] || fail "no report"
grep -q "^Seed: 5150 " "$report" || fail "the report does not name the seed"
# The node the action took the ID of, as its log line names it, is the one the report names.
taken=$(grep -o 'MONKEY:SET_ZERO_ID node [0-9]* ([^)]*) of entry [0-9]*' "$log" | tail -n 1)
[ -n "$taken" ] || fail "no node lost its ID"
element=$(echo "$taken" | sed 's/.*(\(.*\)) of entry.*/\1/')
entry=$(echo "$taken" | sed 's/.* of entry //')
grep -Eq "NODEREGISTRY: (node $element of entry $entry \".*\"|entry \".*\") has no ID" "$report" ||
  { cat "$report" >&2; fail "the report does not name the node without an ID ($taken)"; }
grep -q "MONKEY_SET_ZERO_ID" "$report" || fail "the report does not list the programmed action"
grep -q "SELECT_FIRST_ENTRY" "$report" || fail "the report does not list the last actions"
[ -f "$(dirname "$report")/document-at-failure.xml" ] || fail "the document was not written beside the report"
echo "PASS: the node without an ID was named by the checks within the run (exit 3, report): $taken"
exit 0
