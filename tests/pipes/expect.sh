#!/usr/bin/env bash
# The early-stopping grep check over a small tree: it fails naming each pipe into grep -q, -m or
# --quiet (one continued over two lines too, and one in a script without a .sh name), and passes
# over here-strings, files, greps that read to the end and the old form in a comment.
set -uo pipefail
out=$("$1" "$(dirname "$0")/fixture" 2>&1)
rc=$?
echo "$out"
fail() { echo "FAIL: $*"; exit 1; }
[ "$rc" -ne 0 ] || fail "a pipe into grep -q did not fail the check"
for line in "bad.sh:3:" "bad.sh:4:" "bad.sh:5:" "bad.sh:6:" "tool:2:"; do
  grep -qF "/$line" <<<"$out" || fail "the failure does not name $line"
done
grep -qF "good.sh:" <<<"$out" && fail "a sound form was named"
grep -qF "check-gui-pipes: 5 pipe(s)" <<<"$out" || fail "the count of the pipes found is not 5"
echo "PASS: pipes into an early-stopping grep fail the check, here-strings and full reads do not"
