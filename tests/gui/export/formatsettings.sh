#!/usr/bin/env bash
# Exports that follow the section windows' format settings, in the real editor
# (formatsettings_scenario.cpp sets the notes buttons and the sort-by as a user does and clicks OK
# in the options dialog); every file dialog is answered here by typing the path the scenario asks
# for. The files are then read back by Python: the text export with notes on in both sections
# holds both notes, with section 0's notes off only section 1's, each noted entry's line reads as
# its window's preview text, and the index export lists section 0's rows in its entry list's order.
# usage: formatsettings.sh <scenario program>
check=export-formatsettings
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
preseed_attended
prog=$1
work=$tmp/work
mkdir -p "$work"
shots=${ZD_SCREENSHOTS:-}

. "$(dirname "$0")/toplevels.sh"

# The program's visible top-level window that is a file chooser (no title of its own).
file_chooser() {
  local w width name
  while read -r w width name; do
    [ -z "$name" ] || continue
    [ "$width" -gt 200 ] 2>/dev/null || continue
    echo "$w"
    return 0
  done < <(toplevel_windows "$1")
  return 1
}

window_gone() {
  ! grep -qx "$1" <<<"$(timeout -k 10 10 xdotool search --onlyvisible --pid "$pid" '' 2>/dev/null)"
}

ZD_SCENARIO_WORK=$work ZD_SCREENSHOTS=$shots timeout -k 10 240 "$prog" >"$tmp/out" 2>&1 &
pid=$!
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$work/answer" ] && win=$(file_chooser "$pid"); then
    path=$(cat "$work/answer")
    rm -f "$work/answer"
    # The save dialog's name field has the focus: replace its text with the path and confirm.
    # On a loaded machine keys may be lost while the chooser settles: typed again, at most three
    # times, until the chooser has closed.
    for _ in 1 2 3; do
      {
        focus_window "$win"
        timeout -k 10 20 xdotool key ctrl+a
        timeout -k 10 20 xdotool type --delay 10 "$path"
        timeout -k 10 20 xdotool key Return
      } 2>/dev/null
      wait_until 150 "the file chooser to close" window_gone "$win" 2>/dev/null && break
    done
    answered=$((answered + 1))
  fi
  # sound sleep: the pause of a poll bounded by the program's own timeout
  sleep 0.2
done
wait "$pid"
rc=$?
checks_ran "$tmp/out" "$rc" "format settings export done" "format settings"
[ "$answered" -eq 3 ] || fail "$answered file dialogs answered, expected 3 (text twice, index)"

/usr/bin/python3 - "$work" <<'PY' || fail "the exports do not follow the windows' settings"
import sys, os
work = sys.argv[1]
def lines(name):
    with open(os.path.join(work, name), encoding='utf-8') as f:
        return f.read().splitlines()
on, off = lines('notes-on.txt'), lines('notes-off.txt')
text_on, text_off = '\n'.join(on), '\n'.join(off)
assert 'NOTEMARK0' in text_on and 'NOTEMARK1' in text_on, "notes on in both windows: both notes exported"
assert 'NOTEMARK0' not in text_off, "section 0's notes off: its note is not exported"
assert 'NOTEMARK1' in text_off, "section 1's notes still on: its note is exported"
for n in (0, 1):
    preview = lines('preview%d.txt' % n)
    assert len(preview) == 1 and preview[0] in off, "section %d's entry reads as its preview text: %r" % (n, preview[:1])
# Section 0's rows of the index: "<value>\t<headword>", as its entry list shows them.
rows = [l.split('\t') for l in lines('list0.txt')]
index = lines('index.txt')
head = [l.split('\t') for l in index[:len(rows)]]
diff = [(i, h, r) for i, (h, r) in enumerate(zip(head, rows)) if h[-1] != r[-1]]
assert len(head) == len(rows) and not diff, "section 0's index rows follow the entry list: %d / %d rows, first difference %r" % (len(head), len(rows), diff[:3])
assert all(len(r) == 2 for r in head), "each of section 0's rows carries its sort-by value"
print("exports: notes %d/%d lines, index %d rows of section 0 in the list's order" % (len(on), len(off), len(rows)))
PY
echo "format settings export: $answered file dialogs answered; files read back by Python"
exit 0
