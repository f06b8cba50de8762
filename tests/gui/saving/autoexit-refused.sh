#!/usr/bin/env bash
# `--nouserinteraction --autoexit` over a document with unsaved changes: with a writable backups
# folder the changes go into one recovery copy and the run exits 0; when the recovery copy cannot
# be written (a file stands where the backups folder should be, which stops root as well) the run
# ends by itself with a non-zero status and the reason in the log, and the document's file and
# that file are left exactly as they were.
. "$(dirname "$0")/common.sh"
export ZD_SAVING_SCENARIO=dirty
cp "$samples/sample.zddict" "$tmp/sample.zddict"
sum=$(md5sum <"$tmp/sample.zddict")

timeout -k 10 60 "$prog" --nouserinteraction --autoexit "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the document has an unsaved change" "writable backups folder"
[ "$(recovery_copies)" -eq 1 ] || fail "$(recovery_copies) recovery copies instead of one"
[ "$(md5sum <"$tmp/sample.zddict")" = "$sum" ] || fail "the document's file was changed"

rm -rf "$backups"
echo "not a folder" >"$backups"
: >"$log"
start=$(date +%s)
timeout -k 10 60 "$prog" --nouserinteraction --autoexit "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -ne 124 ] || fail "the run did not end by itself"
[ "$rc" -ne 0 ] || fail "the run exited 0 although the unsaved changes could not be kept"
# The exit status is the refused close's, so the step's own lines say whether it ran and held.
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
grep -q "^FAIL:" "$tmp/out" && fail "unwritable backups folder: a check failed"
grep -q "^PASS: the document has an unsaved change" "$tmp/out" ||
  fail "unwritable backups folder: the checks did not run to their end"
[ $(($(date +%s) - start)) -le 30 ] || fail "the run took more than 30 s to end"
grep -q -F "Recovery copy of the unsaved document could not be written" "$log" || fail "the reason is not in the log"
grep -q -F "AutoExit: the main window refused to close" "$log" || fail "the refused close is not in the log"
grep -q -F "exit status $rc" "$log" || fail "the log does not give the exit status $rc"
[ "$(md5sum <"$tmp/sample.zddict")" = "$sum" ] || fail "the document's file was changed"
[ "$(cat "$backups")" = "not a folder" ] || fail "the file in the backups folder's place was changed"
exit 0
