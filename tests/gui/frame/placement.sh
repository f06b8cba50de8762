#!/usr/bin/env bash
# The main window's placement is restored from the configuration store at start-up and saved
# when the window closes, so a window moved and resized in one run comes back there in the next.
# usage: placement.sh <zedra>
source "$(dirname "$0")/common.sh"
prog=$1

set_conf Window maximized 0
set_conf Window x 120
set_conf Window y 90
set_conf Window width 900
set_conf Window height 640

has_geometry() { [ "$(geometry "$1")" = "$2" ]; }

run_and_check() {  # expected "x y w h", then an optional "x y w h" to move and resize to
  "$prog" --nouserinteraction >"$tmp/out.txt" 2>&1 &
  local pid=$!
  local win
  win=$(find_window Zedra) || { failure_shot; kill -KILL $pid; fail "no window"; }
  if ! wait_until 300 "the window placed at $1" has_geometry "$win" "$1"; then
    local got
    got=$(geometry "$win")
    failure_shot
    kill -KILL $pid
    fail "placement $got, expected $1"
  fi
  if [ -n "${2:-}" ]; then
    read -r nx ny nw nh <<<"$2"
    xdotool windowmove "$win" "$nx" "$ny" windowsize "$win" "$nw" "$nh"
    wait_until 300 "the window moved to $2" has_geometry "$win" "$2" || { failure_shot; kill -KILL $pid; fail "the window did not move"; }
  fi
  kill -TERM $pid
  wait $pid || fail "exit status $? after close"
}

run_and_check "120 90 900 640" "200 150 820 600"
[ "$(get_conf Window x)" = 200 ] && [ "$(get_conf Window y)" = 150 ] || fail "moved position not saved: $(grep -A8 '^\[Window\]' "$conf")"
[ "$(get_conf Window width)" = 820 ] && [ "$(get_conf Window height)" = 600 ] || fail "new size not saved"
run_and_check "200 150 820 600"
echo "frame placement: restored and saved"
