#!/usr/bin/env bash
# Runs the in-process document scenario of the editor under the virtual display.
. "$(dirname "$0")/common.sh"

timeout -k 10 120 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "its changes went into a recovery copy" "scenario"
exit 0
