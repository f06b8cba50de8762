#!/usr/bin/env bash
# Entry commands through the frame's menus with their dialogs answered: new, delete, restore, an
# edit in the F7 XML editor, save; a second start checks the saved file; a third, on its own copy,
# duplicate, toggle incomplete, new definition, copy entry text, the F7 tab item and a termbase's
# new-entry dialog.
# usage: entrycmds.sh <zd_entrycmds_scenario> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_ENTRY_STATE="$tmp/state"
ZD_ENTRY_SCENARIO=edit timeout 180 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out1" >&2
grep -q "^FAIL:" "$tmp/out1" && fail "a check of the editing run failed"
grep -q "^PASS: File > Save leaves the document clean" "$tmp/out1" || fail "the editing run did not reach its end"
[ "$rc" -eq 0 ] || fail "editing run: exit status $rc"
ZD_ENTRY_SCENARIO=reopen timeout 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out2" >&2
grep -q "^FAIL:" "$tmp/out2" && fail "a check of the reopened file failed"
grep -q "^PASS: the XML editor's edit was saved" "$tmp/out2" || fail "the reopening run did not reach its end"
[ "$rc" -eq 0 ] || fail "reopening run: exit status $rc"
cp "$sample" "$tmp/more.zddict"
ZD_ENTRY_SCENARIO=more timeout 120 "$prog" --nouserinteraction "$tmp/more.zddict" >"$tmp/out3" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out3" >&2
grep -q "^FAIL:" "$tmp/out3" && fail "a check of the smaller entry commands failed"
grep -q "^PASS: and the box's state is kept" "$tmp/out3" || fail "the run of the smaller entry commands did not reach its end"
[ "$rc" -eq 0 ] || fail "smaller commands: exit status $rc"
echo "entry commands: new, delete, restore, XML editor edit and save held"
