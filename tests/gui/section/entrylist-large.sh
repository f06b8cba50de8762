#!/usr/bin/env bash
# A generated dictionary of 100,000 Greek headwords: the section window and its list appear (the
# time comes from the log), typing a Greek headword selects it, End shows the last row.
# usage: entrylist-large.sh <zd_entrylist_scenario> <zd_make_samples>
# The simulated keys and clicks go to a display of this check's own, so that checks running
# beside it on a shared display receive none of them.
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
source "$(dirname "$0")/common.sh"
prog=$1 make=$2
"$make" --large "$tmp/large.zddict" 100000 >/dev/null || fail "could not generate the dictionary"
ZD_LIST_SCENARIO=large timeout -k 10 300 "$prog" --nouserinteraction "$tmp/large.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "End scrolls" "run"
took=$(grep -o 'SECTION: RebuildEntryList(): [0-9]* ms' "$log" | head -n 1)
[ -n "$took" ] || fail "the log does not time the entry list"
echo "large entry list: 100000 rows; $took"
