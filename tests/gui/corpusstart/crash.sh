#!/usr/bin/env bash
# A corpus program that receives SIGSEGV leaves a crash report naming itself, and the next start
# packs it into the pending reports.
# usage: crash.sh <zdcorpus>
check=corpusstart.crash
app=zdCorpus
source "$(dirname "$0")/../checkenv.sh"
prog=$1
log=$XDG_DATA_HOME/zdCorpus/Log64.txt
crashes=$XDG_DATA_HOME/Brenlow/Logs/Crashes
pending=$XDG_DATA_HOME/Brenlow/Logs/Pending

"$prog" --nouserinteraction >"$tmp/run.out" 2>&1 &
pid=$!
wait_until 600 "the start-up to end" grep -q -F "<App:ArgRunTool:0>" "$log" || fail "the program did not start"
kill -SEGV "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq $((128 + 11)) ] || fail "the program did not end by the signal (status $rc)"
report=$(ls "$crashes"/Crash_*.txt 2>/dev/null | head -n 1)
[ -n "$report" ] || fail "no crash report in $crashes"
grep -q "^Application: zdCorpus15N" "$report" || fail "the report does not name the program: $(cat "$report")"
grep -q "^Version: 15.1.0.4535" "$report" || fail "the report has no version"
grep -q "^Signal: 11" "$report" || fail "the report does not name the signal"

timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/next.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the next start exited with $rc"
[ -f "$pending/$(basename "$report").zip" ] || fail "the next start did not pack the report into $pending"
[ ! -e "$report" ] || fail "the packed report was left in $crashes"
echo "$check: passed"
exit 0
