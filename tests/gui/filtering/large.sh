#!/usr/bin/env bash
# A generated dictionary of 100,000 entries and a slow filter: applying it shows a progress
# dialog whose Cancel (clicked halfway) keeps the previous filter; Tag matches cancelled the same
# way keeps the entries tagged so far.
# usage: large.sh <zd_filter_scenario> <zd_make_samples>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=filtering-large
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
"$make" --large "$tmp/large.zddict" 100000 >/dev/null || fail "could not generate the dictionary"
# An attended start (the progress dialog is shown only then) that asks nothing else first.
preseed_attended
printf '[Window]\nmaximized=0\nx=0\ny=0\nwidth=1270\nheight=1000\n' >>"$conf"
ZD_FILTER_SCENARIO=large timeout -k 10 300 "$prog" "$tmp/large.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the entries tagged before Cancel stay tagged, no more" "run"
exit 0
