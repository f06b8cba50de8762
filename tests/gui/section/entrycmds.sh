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
ZD_ENTRY_SCENARIO=edit timeout -k 10 180 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "File > Save leaves the document clean" "editing run"
ZD_ENTRY_SCENARIO=reopen timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "File > Close leaves no entry counts in the status bar" "reopening run"
cp "$sample" "$tmp/more.zddict"
ZD_ENTRY_SCENARIO=more timeout -k 10 120 "$prog" --nouserinteraction "$tmp/more.zddict" >"$tmp/out3" 2>&1
checks_ran "$tmp/out3" $? "and the box's state is kept" "smaller commands"
echo "entry commands: new, delete, restore, XML editor edit and save held"
