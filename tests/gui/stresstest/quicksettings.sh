#!/usr/bin/env bash
# The quick-settings menu in a seeded stress run started from the Tools menu on a copy of the
# sample: opened as an action, it runs five of its items instead of showing itself, and a second
# run with the same seed runs the same five.
# usage: quicksettings.sh <zd_stresstest_scenario> <Monkey.txt> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-quicksettings
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 config=$2 sample=$3
preseed_attended fonts
cp "$sample" "$tmp/source.zddict" || fail "no sample at $sample"
{ cat "$config"; printf 'datasource=%s\n' "$tmp/source.zddict"; } >"$tmp/Monkey.txt"
ZD_STRESS_SCENARIO=quicksettings timeout -k 10 170 "$prog" --stresstestenable 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed 5150 --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
checks_ran "$tmp/out" $rc "the run's copy of the document saves after the runs" "quick settings"
n=$(grep -c "HamburgerMenu.ProcessEvent done" "$log")
[ "$n" -eq 10 ] || fail "$n quick-settings items run in the two runs, expected 10"
exit 0
