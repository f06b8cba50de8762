#!/usr/bin/env bash
# Runs the in-process document scenario of the editor under the virtual display.
. "$(dirname "$0")/common.sh"

timeout 120 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1
rc=$?
cat "$tmp/out" | grep -E "^(PASS|FAIL):" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: its changes went into a recovery copy" "$tmp/out" || fail "the scenario did not run to its end"
exit 0
