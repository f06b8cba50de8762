#!/usr/bin/env bash
# The in-process checks of the section windows with the two-section sample.
# usage: check.sh <zd_section_scenario> <sample.zddict>
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SECTION_SCENARIO=check timeout 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
grep -q "^FAIL:" "$tmp/out" && fail "a check failed"
grep -q "^PASS: Window > Previous goes through the controller too" "$tmp/out" || fail "the checks did not run to their end"
[ "$rc" -eq 0 ] || fail "exit status $rc"
exit 0
