#!/usr/bin/env bash
# The section windows of the sample in the real editor: screenshots of the tabbed view, of the
# same after a resize, and of the side-by-side view; F1 to F7 pressed from outside switch the
# notebook's tabs.
# usage: views.sh <zedra> <sample.zddict> <screenshot folder> <window-shot>
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2 out=$3 shot=$4
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$out"
set_conf Window maximized 0
set_conf Window x 10
set_conf Window y 10
set_conf Window width 1100
set_conf Window height 760

"$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1 &
pid=$!
stop() { kill -TERM $pid 2>/dev/null; wait $pid; }
win=$(find_window Zedra) || { failure_shot; kill -KILL $pid; fail "no window"; }
# The section takes the focus only once the display gives the window the keys (below); the shot
# does not wait for that.
sleep 1  # sound sleep: the shot is for a person to look at; nothing is checked on it
import -window "$win" "$out/section-tabbed.png" || { stop; fail "screenshot"; }

# Each key selects its tab in the focused section window (the first one, focused on its first
# idle pass). F1 last: tab F1 is the one selected at the start.
focus_window "$win"
for n in 3 2 4 5 6 7 1; do
  xdotool key --window "$win" "F$n" 2>/dev/null || xdotool key "F$n"
  wait_until 50 "tab F$n selected" grep -q "Section 0: tab F$n selected" "$log" || { stop; fail "F$n did not select its tab"; }
done

xdotool windowsize "$win" 760 560
sleep 1  # sound sleep: the shot is for a person to look at; nothing is checked on it
import -window "$win" "$out/section-tabbed-resized.png" || { stop; fail "screenshot after resize"; }
stop

set_conf UserInterface TabbedMode 0
: > "$log"
"$shot" "$out/section-sidebyside.png" Zedra "$prog" --nouserinteraction "$tmp/sample.zddict" || fail "side-by-side run"
grep -q 'Tab configured font size' "$log" && fail "a tab strip in the side-by-side view"
echo "section views: $out/section-tabbed.png $out/section-tabbed-resized.png $out/section-sidebyside.png"
