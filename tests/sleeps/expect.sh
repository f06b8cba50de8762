#!/usr/bin/env bash
# The fixed-sleep check over a small tree: it fails naming each unmarked sleep of a file that has
# more than its known count, passes over the marked ones and over a file within its count.
set -uo pipefail
out=$("$1" "$(dirname "$0")/fixture" 2>&1)
rc=$?
echo "$out"
fail() { echo "FAIL: $*"; exit 1; }
[ "$rc" -ne 0 ] || fail "a new fixed sleep did not fail the check"
for line in "check.sh:7: sleep 2" "check.sh:8: xdotool sleep 0.5 key Return" "scenario.cpp:5:"; do
  grep -qF "  $line" <<<"$out" || fail "the failure does not name $line"
done
grep -qE "check.sh:(4|6):|scenario.cpp:4:" <<<"$out" && fail "a marked sleep was named"
grep -qE "^  known.sh:" <<<"$out" && fail "a file within its known count was named"
grep -qF "check.sh has 2 fixed sleep(s), 0 known" <<<"$out" || fail "the count of the new file is not given"
echo "PASS: new fixed sleeps fail the check, marked and known ones do not"
