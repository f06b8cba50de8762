#!/usr/bin/env bash
# The export options dialog in the real editor (dialog_scenario.cpp drives the dialog with real
# clicks); every file dialog that follows is answered here by typing the path the scenario asks
# for into the toolkit's file chooser, as a user would. The written files are then read by
# outside tools: xmllint for the XML and HTML, Python's csv module for the CSV.
# usage: dialog.sh <scenario program>
check=export-dialog
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
preseed_attended
prog=$1
work=$tmp/work
mkdir -p "$work"
shots=${ZD_SCREENSHOTS:-}

. "$(dirname "$0")/toplevels.sh"

# The program's visible top-level window that is a file chooser (no title of its own, or the
# CSV export's "Select output file").
file_chooser() {
  local w width name
  while read -r w width name; do
    [ -z "$name" ] || [ "$name" = "Select output file" ] || continue
    [ "$width" -gt 200 ] 2>/dev/null || continue
    echo "$w"
    return 0
  done < <(toplevel_windows "$1")
  return 1
}

ZD_SCENARIO_WORK=$work ZD_SCREENSHOTS=$shots timeout -k 10 240 "$prog" >"$tmp/out" 2>&1 &
pid=$!
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$work/answer" ] && win=$(file_chooser "$pid"); then
    path=$(cat "$work/answer")
    rm -f "$work/answer"
    # The save dialog's name field has the focus: replace its text with the path and confirm.
    {
      timeout -k 10 5 xdotool windowfocus --sync "$win" || xdotool windowfocus "$win"
      # Two xdotool runs (its own sleeps between the keys; nothing chains after its type).
      timeout -k 10 20 xdotool sleep 0.5 key ctrl+a type --delay 10 "$path"
      timeout -k 10 20 xdotool sleep 0.3 key Return
    } 2>/dev/null
    answered=$((answered + 1))
  fi
  sleep 0.2
done
wait "$pid"
rc=$?
checks_ran "$tmp/out" "$rc" "export dialog done" "dialog"
[ "$answered" -eq 4 ] || fail "$answered file dialogs answered, expected 4 (HTML, CSV, RTF, XML)"

xmllint --noout "$work/pets.xml" || fail "the XML export is not well-formed"
xmllint --html --noout "$work/html/pets.html" 2>"$tmp/lint" || fail "the HTML index page does not parse: $(head -3 "$tmp/lint")"
# One xmllint for all pages; its message names the page that does not parse.
timeout -k 10 120 xmllint --html --noout "$work"/html/*.html 2>"$tmp/lint" ||
  fail "an HTML page does not parse: $(head -3 "$tmp/lint")"
/usr/bin/python3 - "$work/pets.csv" <<'PY' || fail "Python's csv module does not read the CSV export back"
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    data = f.read()
assert not data.startswith('\ufeff') and data.endswith('\n'), "no mark, a line feed after the last row"
rows = list(csv.reader(data.splitlines(True), strict=True))
assert rows and all(any(field for field in row) for row in rows), rows[:3]
# Use filters was ticked: every row's headword starts with "a".
assert all(row[0].startswith('a') for row in rows), [r[0] for r in rows if not r[0].startswith('a')][:5]
print("csv: %d rows read back" % len(rows))
PY
echo "export dialog: $answered file dialogs answered; XML, HTML and CSV read back by outside tools"
exit 0
