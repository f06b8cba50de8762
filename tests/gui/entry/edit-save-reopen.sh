#!/usr/bin/env bash
# Edits the sample through the attribute panel, the list panel and the cross-reference editor,
# saves, and checks in a second start that the saved file holds exactly those edits.
# usage: edit-save-reopen.sh <zd_entry_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=entry
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_ENTRY_SCENARIO=edit timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "File > Save leaves the document saved" "edit run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"
cp "$tmp/work.zddict" "$tmp/saved.zddict"
ZD_ENTRY_SCENARIO=verify ZD_ENTRY_ORIGINAL="$tmp/original.zddict" ZD_ENTRY_SAVED="$tmp/saved.zddict" timeout -k 10 150 "$prog" --nouserinteraction \
  "$tmp/work.zddict" >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "the saved file is the original with exactly the four edits" "verify run"
exit 0
