#!/usr/bin/env bash
# The stress tester run by the editor itself for a fixed number of actions with a fixed seed, on a
# copy of the sample or on the generated fixture dictionary, with the checks after every action
# fatal. Fails on a crash, a hard assertion, a failed check (exit status 3 and the run's report)
# or a hang (the watchdog's timeout).
# usage: run.sh <zedra> <Monkey.txt> <sample.zddict|fixture> <seed> <actions>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-run
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 config=$2 source=$3 seed=$4 actions=$5
preseed_attended fonts
cp "$config" "$tmp/Monkey.txt" || fail "no configuration at $config"
if [ "$source" != fixture ]; then
  cp "$source" "$tmp/source.zddict" || fail "no document at $source"
  printf 'datasource=%s\n' "$tmp/source.zddict" >>"$tmp/Monkey.txt"
fi
# The watchdog: a run that hangs is ended and fails.
timeout -k 10 150 "$prog" --stressteststart 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed "$seed" --stresstestactions "$actions" --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
report=$(find "$tmp" -name StressTestReport.txt | head -n 1)
[ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] && fail "the run hung (watchdog after 150 s); seed $seed"
if [ "$rc" -ne 0 ]; then
  [ -n "$report" ] && cat "$report" >&2
  fail "exit status $rc; seed $seed"
fi
grep -q "^STRESSTEST PASSED: $actions actions, seed $seed" "$tmp/out" || fail "the run did not report its end"
[ -n "$report" ] || fail "no report"
# Every action was logged.
n=$(grep -c '^\[DO:' "$log" 2>/dev/null || true)
[ "${n:-0}" -ge "$actions" ] || n=$(grep -c '\[DO:' "$log")
[ "$n" -ge "$actions" ] || fail "only $n of $actions actions in the log"
echo "PASS: $actions actions with seed $seed on $source"
exit 0
