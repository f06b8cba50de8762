#!/usr/bin/env bash
# The file selector control (fileselector_scenario.cpp) in a window of the corpus program; its
# Browse dialogs are answered here by typing into the file chooser.
# usage: fileselector.sh <zd_fileselector_scenario>
check=fileselector
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
work=$tmp/work
mkdir -p "$work/texts" "$HOME/Documents"
echo "one" >"$work/texts/one.txt"
echo "two" >"$work/texts/two.txt"
ZD_SCENARIO_WORK=$work timeout -k 10 150 "$prog" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"
[ "$answered" -eq 2 ] || fail "$answered file dialogs answered, expected 2"
echo "file selector: field and events, one file and several chosen through Browse, a cancelled Browse, the source selector's row"
exit 0
