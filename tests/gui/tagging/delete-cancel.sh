#!/usr/bin/env bash
# Entry > Delete tagged entries on a generated dictionary of 4000 entries, all tagged, in an
# attended run: the question is answered Yes, Cancel in the progress dialog is pressed halfway
# (a real click of the display), the report of what was deleted is answered OK; the entries
# already deleted are gone, the others untouched and still tagged, the document dirty.
# usage: delete-cancel.sh <zd_tagging_scenario> <zd_make_samples>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=tagging-delete-cancel
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
"$make" --large "$tmp/large.zddict" 4000 >/dev/null || fail "could not generate the dictionary"
# An attended start asks nothing else first: usage-log consent given, no update check.
preseed_attended
ZD_TAG_SCENARIO=delete-cancel timeout -k 10 300 "$prog" "$tmp/large.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the document is dirty" "run"
exit 0
