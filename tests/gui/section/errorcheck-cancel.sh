#!/usr/bin/env bash
# Dictionary > Error check on a generated dictionary of 3,000 entries (senses, texts, references)
# in an attended run, Cancel clicked in its progress dialog at the first step: the structure
# categories are complete, the rest empty, and the report says it was cancelled. The generated
# dictionary's sections carry no language code yet, so opening it gives them one and says so in a
# warning box, which is answered here as a user would (Return on its OK).
# usage: errorcheck-cancel.sh <zd_links_scenario> <zd_make_samples>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
screen=1280x1024x24
source "$(dirname "$0")/common.sh"
check=section-errorcheck-cancel
prog=$1 make=$2
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
"$make" --fixture 3000 "$tmp/large" >/dev/null || fail "could not generate the dictionary"
preseed_attended fonts
ZD_LINKS_SCENARIO=errorcheck-cancel timeout -k 10 360 "$prog" "$tmp/large.zddict" >"$tmp/out" 2>&1 &
pid=$!
# The program's process under timeout: its windows carry its own pid.
for _ in $(seq 1 100); do
  app=$(pgrep -P "$pid" | head -n 1)
  [ -n "$app" ] && break
  sleep 0.1
done
# The warning box: a window of this program titled with the program's name alone (the main window's
# title names the document too). Each one that shows is answered, and looked for again until it goes.
warned=0
while kill -0 "$pid" 2>/dev/null; do
  box=$([ -n "$app" ] && xdotool search --all --onlyvisible --pid "$app" --name '^Zedra$' 2>/dev/null | head -n 1)
  if [ -n "$box" ] && grep -q 'given an "xml:lang" attribute' "$log" 2>/dev/null; then
    xdotool mousemove --window "$box" 20 20 2>/dev/null
    focus_window "$box" 2>/dev/null
    xdotool key Return 2>/dev/null
    for _ in $(seq 1 20); do
      grep -qx "$box" <<<"$(xdotool search --all --onlyvisible --pid "$app" --name '^Zedra$' 2>/dev/null)" || break
      sleep 0.1
    done
    grep -qx "$box" <<<"$(xdotool search --all --onlyvisible --pid "$app" --name '^Zedra$' 2>/dev/null)" ||
      warned=$((warned + 1))
  fi
  sleep 0.2
done
wait "$pid"
rc=$?
checks_ran "$tmp/out" $rc "the cancelled error check ran to its end" "run"
echo "NOTE: language-code warning boxes answered: $warned"
echo "the error check's Cancel, clicked at its first step, kept the structure categories alone"
