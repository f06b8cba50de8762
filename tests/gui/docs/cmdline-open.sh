#!/usr/bin/env bash
# `zedra --nouserinteraction --autoexit <dictionary>` opens the document, logs the load and exits 0.
. "$(dirname "$0")/common.sh"

cp "$samples/sample.zddict" "$tmp/sample.zddict"
timeout -k 10 90 "$prog" --nouserinteraction --autoexit "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc opening the sample"
grep -q -F "Frm: LoadDatasource: " "$log" || fail "the load is not in the log"
grep -q -F "TotalLoadTime: " "$log" || fail "the load time is not in the log"
grep -q -F "Opened: $tmp/sample.zddict" "$log" || fail "the opened document is not in the log"
exit 0
