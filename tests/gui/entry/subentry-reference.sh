#!/usr/bin/env bash
# A cross-reference added through the cross-reference editor inside a sub-entry, saved, and
# checked in a second start on the saved file.
# usage: subentry-reference.sh <zd_entry_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=entry-subref
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
ZD_ENTRY_SCENARIO=subref timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "File > Save leaves the document saved" "edit run"
ZD_ENTRY_SCENARIO=verify-subref timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "reopened: the reference added inside the sub-entry is there" "verify run"
exit 0
