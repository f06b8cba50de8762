#!/usr/bin/env bash
# The corpus program's main window under the virtual display: its menus, the corpus file
# commands with their questions, the recent list, a dropped file, always on top, zoom and About
# (corpusframe_scenario.cpp); the save dialog is answered here by typing into the file chooser.
# Then the same program under the converter's name, for the converter's menus.
# usage: corpusframe.sh <zd_corpusframe_scenario> <make_debian_corpus.py> <make_corpus_file>
check=corpusframe
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
work=$tmp/work
mkdir -p "$work"
python3 "$2" build "$work/debian" --text-only 2>"$tmp/debian.err" || fail "the Debian texts could not be built: $(cat "$tmp/debian.err")"
mkdir -p "$HOME/Documents"
# Once the scenario asks ("<work>/escape" holding a window's title), Escape is pressed on that
# window as a user does (the load's progress dialog, the save chooser), again every three seconds
# while it stays up in case the key came before the window took keys; the request is removed once
# the window is gone.
press_escape() {
  local pid=$1 title w pressed= x y
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$work/escape" ]; then
      title=$(cat "$work/escape")
      w=$(xdotool search --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -1)
      if [ -n "$w" ]; then
        if [ -z "$pressed" ] || [ $((SECONDS - pressed)) -ge 3 ]; then
          xdotool mousemove --window "$w" 20 20 2>/dev/null
          focus_window "$w"
          xdotool key Escape 2>/dev/null
          pressed=$SECONDS
        fi
      elif [ -n "$pressed" ]; then
        rm -f "$work/escape"
        pressed=
      fi
    fi
    # A click asked for at a point of the screen ("<work>/click": x y), given once.
    if [ -f "$work/click" ]; then
      read -r x y <"$work/click"
      xdotool mousemove "$x" "$y" 2>/dev/null
      xdotool click 1 2>/dev/null
      rm -f "$work/click"
    fi
    # sound sleep: the pause of a poll that ends with the program
    sleep 0.2
  done
}
ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$work/shots timeout -k 10 200 "$prog" >"$tmp/out" 2>&1 &
pid=$!
press_escape "$pid" &
answer_file_dialogs "$work" "$pid"
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
[ -f "$work/shots/corpus-frame.png" ] || fail "no screenshot of the main window"

# The converter: the same program started under the converter's name.
# It opens the corpus file given on its command line, here one of the Debian texts written by
# make_corpus_file.
ln -s "$(readlink -f "$prog")" "$tmp/zdconvert"
"$3" "$work/made.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
texts=$(wc -l <"$work/debian/manifest.tsv")
ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$work/shots ZD_SCENARIO_MADE=$work/made.zdcorpus ZD_SCENARIO_MADE_TEXTS=$texts \
  timeout -k 10 60 "$tmp/zdconvert" "$work/made.zdcorpus" >"$tmp/conv.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/conv.out" >&2
[ "$rc" -eq 0 ] || fail "converter scenario exit status $rc"
grep -q "^PASS: converter: Sorting is disabled" "$tmp/conv.out" || fail "the converter's menus were not checked"
echo "corpus frame: menus, save as, a cancelled save and load, close questions, recent list, drop, always on top, zoom, About; converter menus"
exit 0
