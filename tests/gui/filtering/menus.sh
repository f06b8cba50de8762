#!/usr/bin/env bash
# The F5 panel's menus with the sample, attended: quick filters and saved selections chosen with
# the keys in the real pop-up menus, the name typed into the real dialog, the visualization page,
# a depth filter typed into its dialog, a Lua element filter installed through the real file
# chooser, and deleting every matching node answered No, then Yes, saved, and checked after
# reopening.
# usage: menus.sh <zd_filter_scenario> <sample.zddict> <screenshot folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=filtering-menus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_SHOTS=$shots
preseed_attended
printf '[Window]\nmaximized=0\nx=0\ny=0\nwidth=1270\nheight=1000\n' >>"$conf"
# The Lua filter's file chooser is answered from here: the scenario writes the path to type.
export ZD_FILTER_WORK=$tmp/work
mkdir -p "$ZD_FILTER_WORK"
ZD_FILTER_SCENARIO=menus timeout -k 10 200 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$ZD_FILTER_WORK" "$!"
checks_ran "$tmp/out" $rc "File > Save saves the document" "menus"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
ZD_FILTER_SCENARIO=reopened timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "opened again, the saved document has no example left" "reopened"
exit 0
