#!/usr/bin/env bash
# The full statistics page's "Values" link over every field cancelled in its progress dialog
# (statsvalues_scenario.cpp): nothing is shown, and the log says so.
# usage: statsvalues.sh <scenario program> <sample.zddict>
check=statistics.values-cancel
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
ZD_STATSVALUES_ENTRIES=60000 ZD_STATSVALUES_FIELDS=400 timeout -k 10 300 "$prog" "$tmp/work.zddict" >"$tmp/run.out" 2>&1
checks_ran "$tmp/run.out" $? "the scenario ran to its end" "values"
grep -q "SHOW_VALUES:0,0.*: nothing to show" "$log" || fail "the log does not say the cancelled page shows nothing"
echo "statistics: the Values page over every field cancelled, nothing shown"
