#!/usr/bin/env bash
# A failing Entry.lua (Ctrl+Alt+F8) and a failing "$LUA$:" shortcut each show one error box with
# the failing line, answered with a click on OK; the dictionary stays unchanged.
# usage: failures.sh <zd_scriptfailure_scenario> <sample.zddict>
check=gui.scripts.failures
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
mkdir -p "$tmp/scripts"
# The error is on line 3.
printf '%s\n' 'function main()' '  local entry = gCurrentEntry' '  error("Entry.lua stopped here")' 'end' \
  >"$tmp/scripts/Entry.lua"
# The only boxes of this run are the ones under test.
preseed_attended fonts
ZD_SCRIPT_FILE=$tmp/work.zddict ZD_SCRIPT_FOLDER=$tmp/scripts timeout -k 10 170 "$prog" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "script failures"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" || fail "the dictionary file changed"
exit 0
