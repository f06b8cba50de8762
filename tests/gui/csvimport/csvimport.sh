#!/usr/bin/env bash
# File > Import > CSV into the open sample dictionary in the real editor (the scenario program
# csvimport_scenario.cpp, which drives the CSV import dialog and answers the question boxes), the
# file dialog answered here by typing the path the scenario asks for into the toolkit's file
# chooser, as a user would.
# usage: csvimport.sh <scenario program> <data/samples>
check=csvimport
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2

work=$tmp/work
mkdir -p "$work"
cp "$samples/sample.zddict" "$work/sample.zddict"
# The program's visible top-level window that is a file chooser: the dialogs of Open and Import
# carry no title of their own, while the main window and the question boxes have one.
file_chooser() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" '' 2>/dev/null); do
    xwininfo -children -id "$w" 2>/dev/null | grep -q '^ *Parent window id: .*(the root window)' || continue
    [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ] || continue
    [ "$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/ {print $NF}')" -gt 200 ] 2>/dev/null || continue
    echo "$w"
    return 0
  done
  return 1
}

ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$work/shots timeout 150 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
pid=$!
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$work/answer" ] && win=$(file_chooser "$pid"); then
    path=$(cat "$work/answer")
    rm -f "$work/answer"
    # Focus the chooser, open its location field and type the path, as a user would.
    {
      xdotool windowfocus --sync "$win" || xdotool windowfocus "$win"
      sleep 0.5
      xdotool key ctrl+l
      sleep 0.3
      xdotool type --delay 10 "$path"
      sleep 0.3
      xdotool key Return
    } 2>/dev/null
    answered=$((answered + 1))
  fi
  sleep 0.2
done
wait "$pid"
rc=$?
grep -E "^(PASS|FAIL|ANSWER):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^DONE" "$tmp/out" || fail "the scenario did not run to its end"
# The CSV import, and the second one whose dialog is cancelled.
expected=2
[ "$answered" -eq "$expected" ] || fail "$answered file dialogs answered, expected $expected"
[ -f "$work/shots/csv-column-mode-off.png" ] || fail "no screenshot of the dialog with column mode off"
echo "csv import: File > Import > CSV through its dialogs ($answered file dialogs), saved and read back"
exit 0
