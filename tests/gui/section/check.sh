#!/usr/bin/env bash
# The in-process checks of the section windows with the two-section sample.
# usage: check.sh <zd_section_scenario> <sample.zddict>
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SECTION_SCENARIO=check timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "Window > Previous goes through the controller too" "run"
exit 0
