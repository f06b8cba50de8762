#!/usr/bin/env bash
# The update check runs at "<App:CheckNewVersion>" when a user is there, and never with
# --nouserinteraction. The endpoint is a closed loopback port, so nothing leaves the machine.
# Arguments: the program and the window-shot script.
. "$(dirname "$0")/common.sh"
shot=$2
mkdir -p "$(dirname "$conf")"
# The usage-log question was answered before, so no question blocks the window.
printf '[ImprovementProgram]\nAlreadyAsked=1\nParticipate=0\n' >"$XDG_CONFIG_HOME/Brenlow/Common.conf"
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n' >"$conf"

timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1 || fail "unattended run failed"
grep -q -F ">>> CHECK VERSION" "$log" && fail "the update check ran without a user"

: >"$log"
WINDOW_SHOT_SETTLE=2 "$shot" "$tmp/shot.png" "$app" "$prog" >"$tmp/out" 2>&1 \
  || { cat "$tmp/out" >&2; fail "attended run did not open and close cleanly"; }
in_order "<App:FrameShown>" "<App:CheckNewVersion>" ">>> CHECK VERSION: UNKNOWN_" \
  "<App:CheckNewVersion:Done>" "<App:InitSuccess>" "~App: DoneCURL"
grep -F ">>> CHECK VERSION: UNKNOWN_" "$log" | grep -F "http://127.0.0.1:9/app/checkver.php" >/dev/null \
  || fail "the check did not ask the configured endpoint"
exit 0
