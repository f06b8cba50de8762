#!/usr/bin/env bash
# The stress tester from the Tools menu on a copy of the sample: start, 40 actions each logged,
# the run going on until it has drawn from every family it may draw from, stop with the editor
# still usable, and the same seed giving the same actions again.
# usage: tools.sh <zd_stresstest_scenario> <Monkey.txt> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-tools
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 config=$2 sample=$3
preseed_attended fonts
cp "$sample" "$tmp/source.zddict" || fail "no sample at $sample"
# The Find dialog's tester runs for up to 300 steps each time: its family is left out here.
{ cat "$config"; printf 'actionweight=%s,0\n' 44 45 46; printf 'datasource=%s\n' "$tmp/source.zddict"; } >"$tmp/Monkey.txt"
ZD_STRESS_SCENARIO=tools timeout -k 10 170 "$prog" --stresstestenable 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed 2718 --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
grep "^NEVER DRAWN" "$tmp/out" >&2
checks_ran "$tmp/out" $rc "the same seed gave the same 40 actions" "tools"
cmp -s "$sample" "$tmp/source.zddict" || fail "the configured document itself was changed"
exit 0
