#!/usr/bin/env bash
# The entry list with the sample dictionary: quick search by typing, keyboard moves in the list,
# recent entries, focus keys and entry commands.
# usage: entrylist.sh <zd_entrylist_scenario> <sample.zddict>
# The simulated keys and clicks go to a display of this check's own, so that checks running
# beside it on a shared display receive none of them.
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_LIST_SCENARIO=sample timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "a headword renamed elsewhere" "run"
echo "entry list: quick search, keyboard moves and recent entries held"
