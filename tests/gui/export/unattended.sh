#!/usr/bin/env bash
# File > Export with the formatted exporters, unattended: default targets, stored settings.
check=export
. "$(dirname "$0")/../checkenv.sh"
timeout -k 10 150 "$1" --nouserinteraction >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: unattended exports done" "$tmp/out" || fail "the scenario did not run to its end"
exit 0
