#!/usr/bin/env bash
# File > Import > CSV into the open sample dictionary in the real editor (the scenario program
# csvimport_scenario.cpp, which drives the CSV import dialog and answers the question boxes), the
# file dialog answered here by typing the path the scenario asks for into the toolkit's file
# chooser, as a user would.
# Then a workbook (written by openpyxl) through File > Import > Excel.
# usage: csvimport.sh <scenario program> <data/samples> <words.xlsx>
check=csvimport
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
samples=$2

work=$tmp/work
mkdir -p "$work"
cp "$samples/sample.zddict" "$work/sample.zddict"
cp "$3" "$work/words.xlsx"
ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$work/shots timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL|ANSWER):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^DONE" "$tmp/out" || fail "the scenario did not run to its end"
# The CSV import, the second one whose dialog is cancelled, and the workbook.
expected=3
[ "$answered" -eq "$expected" ] || fail "$answered file dialogs answered, expected $expected"
[ -f "$work/shots/csv-column-mode-off.png" ] || fail "no screenshot of the dialog with column mode off"
echo "csv import: File > Import > CSV through its dialogs ($answered file dialogs), saved and read back"
exit 0
