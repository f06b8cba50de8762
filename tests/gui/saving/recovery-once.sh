#!/usr/bin/env bash
# An unattended open over a document with unsaved changes writes one recovery copy, not one per
# step of the open.
. "$(dirname "$0")/common.sh"
export ZD_SAVING_SCENARIO=reopen
cp "$samples/sample.zddict" "$tmp/sample.zddict"
cp "$samples/sample.zddict" "$tmp/other.zddict"
export ZD_SAVING_OTHER=$tmp/other.zddict

timeout -k 10 90 "$prog" --nouserinteraction --autoexit "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "exactly one recovery copy" "run"
[ "$(recovery_copies)" -eq 1 ] || fail "$(recovery_copies) recovery copies instead of one"
[ "$(grep -c -F "Unsaved changes written to the recovery copy" "$log")" -eq 1 ] || fail "the log shows more than one copy"
exit 0
