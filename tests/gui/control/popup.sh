#!/usr/bin/env bash
# The quick-settings menu popped up over the editor with user interaction on: once it is open the
# keyboard chooses "All section windows mode" (Up twice past "Cancel", Return) and the scenario
# program checks that the setting changed, then closes its window.
check=control-popup
. "$(dirname "$0")/../checkenv.sh"
prog=$1

ZD_SCENARIO_POPUP=1 timeout -k 10 60 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  grep -q "^popup: open" "$tmp/out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "^popup: open" "$tmp/out"; then
  failure_shot
  kill "$pid" 2>/dev/null
  fail "the menu was not opened"
fi
sleep 1  # the menu maps and takes the keyboard
xdotool key --delay 200 Up Up Return
wait "$pid"
checks_ran "$tmp/out" $? "opening the same address twice leaves one browser window" "popup scenario"
grep -q "^PASS: the quick-settings menu pops up" "$tmp/out" || fail "the chosen item did not run"
grep -q "HAMBURGERMENU" "$log" || fail "the menu did not come from the controller"
exit 0
