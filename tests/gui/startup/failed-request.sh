#!/usr/bin/env bash
# An unattended run whose command line names something that cannot be done exits non-zero; a
# credential in an argument never reaches the log.
. "$(dirname "$0")/common.sh"

timeout -k 10 60 "$prog" --nouserinteraction --autoexit --tool NoSuchTool "odbc|ann:s3cr3t?DSN=x" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -ne 0 ] || fail "$name exited 0 although the tool does not exist"
[ "$rc" -ne 124 ] || fail "$name did not exit by itself"
in_order "<App:ArgRunTool:1>" "ArgRunTool:NoSuchTool{}" "<App:AutoExit>" "~App: DoneCURL"
grep -q -F "s3cr3t" "$log" && fail "a password reached the log"
exit 0
