#!/usr/bin/env bash
# File > Import and File > Open through their menu commands in the real editor (the scenario
# program importmenu_scenario.cpp), each file dialog answered here by typing the path the scenario
# asks for into the toolkit's file chooser, as a user would. Then the unattended road: the same
# file imported through its tag on the command line.
# usage: importmenu.sh <scenario program> <data/samples> <zedra>
check=mergeimport
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
zedra=$3

work=$tmp/work
mkdir -p "$work"
cp "$samples/sample.zddict" "$work/sample.zddict"
# A native XML file without a structure block: two English entries and one Lorvan entry.
cat >"$work/import.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<zedralexicon><Database><Section Name="English">
<Lemma LemmaSign="zzimported one"><Sense><TE>first</TE></Sense></Lemma>
<Lemma LemmaSign="zzimported two"><Sense><TE>second</TE></Sense></Lemma>
</Section><Section Name="Lorvan"><Lemma LemmaSign="zzlorvan"><Sense><TE>third</TE></Sense></Lemma>
</Section></Database></zedralexicon>
XML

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

ZD_SCENARIO_WORK=$work timeout 150 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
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
# Import, Open, and the import into the open document.
expected=3
[ "$answered" -eq "$expected" ] || fail "$answered file dialogs answered, expected $expected"

# Unattended: the importer's tag and the path on the command line, no dialog.
rm -f "$log"
timeout 90 "$zedra" --nouserinteraction --autoexit "XMLImporter|$work/import.xml" >"$tmp/out2" 2>&1 </dev/null &
pid=$!
wait "$pid" || fail "unattended import: exit status $?"
grep -q -F "Opened: $work/import.xml" "$log" || fail "the unattended import did not open the file"
echo "import menu: File > Import and File > Open answered through their file dialogs ($answered)"
exit 0
