#!/usr/bin/env bash
# Edits the sample through the attribute panel, the list panel and the cross-reference editor,
# saves, and checks in a second start that the saved file holds exactly those edits.
# usage: edit-save-reopen.sh <zd_entry_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=entry
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_ENTRY_SCENARIO=edit timeout 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/edit.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/edit.out" >&2
grep -q "^FAIL:" "$tmp/edit.out" && fail "an editing step failed"
grep -q "^PASS: File > Save leaves the document saved" "$tmp/edit.out" || fail "the editing steps did not run to their end"
[ "$rc" -eq 0 ] || fail "edit run: exit status $rc"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"
cp "$tmp/work.zddict" "$tmp/saved.zddict"
ZD_ENTRY_SCENARIO=verify ZD_ENTRY_ORIGINAL="$tmp/original.zddict" ZD_ENTRY_SAVED="$tmp/saved.zddict" timeout 150 "$prog" --nouserinteraction \
  "$tmp/work.zddict" >"$tmp/verify.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL|DIFF)" "$tmp/verify.out" >&2
grep -q "^FAIL:" "$tmp/verify.out" && fail "the reopened file differs"
grep -q "^PASS: the saved file is the original with exactly the four edits" "$tmp/verify.out" || fail "the check did not run"
[ "$rc" -eq 0 ] || fail "verify run: exit status $rc"
exit 0
