#!/usr/bin/env bash
# The stress tester run by the editor itself for a fixed number of actions with a fixed seed, with
# the checks after every action fatal: on a copy of a dictionary file, on the benchmark fixture
# dictionary (written by zd_make_samples), on a copy of a translation memory or, with no data source, on the stress tester's own new
# dictionary. Fails on a crash, a hard assertion, a failed check (exit status 3 and the run's
# report) or a hang (the watchdog's timeout).
# With ZD_STRESS_FAMILY set, only that family of actions keeps its weight and the run must show
# what the family's actions do (families.sh).
# usage: run.sh <zedra> <Monkey.txt> <file.zddict|file.tmx|fixture|new> <seed> <actions> [zd_make_samples]
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-run
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 config=$2 source=$3 seed=$4 actions=$5 samples=${6:-}
preseed_attended fonts
cp "$config" "$tmp/Monkey.txt" || fail "no configuration at $config"
family=${ZD_STRESS_FAMILY:-}
if [ -n "$family" ]; then
  . "$(dirname "$0")/families.sh"
  family_keep_only "$family" >>"$tmp/Monkey.txt" || fail "no family \"$family\""
fi
case "$source" in
new) ;;
fixture)
  "$samples" --fixture 300 "$tmp/fixture" >/dev/null || fail "the fixture dictionary could not be written"
  printf 'datasource=%s\n' "$tmp/fixture.zddict" >>"$tmp/Monkey.txt" ;;
*)
  copy=$tmp/source.${source##*.}
  cp "$source" "$copy" || fail "no document at $source"
  printf 'datasource=%s\n' "$copy" >>"$tmp/Monkey.txt" ;;
esac
# The watchdog: a run that hangs is ended and fails.
timeout -k 10 380 "$prog" --stressteststart 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed "$seed" --stresstestactions "$actions" --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
report=$(find "$tmp" -name StressTestReport.txt | head -n 1)
[ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] && fail "the run hung (watchdog after 380 s); seed $seed"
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
if [ "$source" = new ]; then
  grep -q "zStressTestSetupNewDictionary" "$log" || fail "the run did not make its own new dictionary"
fi
sed -n '/^Actions per family:/,/^$/p;/^Actions per kind:/,/^$/p' "$report" >&2
# With ZD_STRESS_EVERY_FAMILY set, every family the run could draw from was drawn (the report
# lists an enabled family it never drew).
[ -n "${ZD_STRESS_EVERY_FAMILY:-}" ] && grep -q ' never drawn$' "$report" && fail "an enabled family of actions was never drawn: $(grep ' never drawn$' "$report" | tr -s ' ' | tr '\n' ';')"
[ -n "${ZD_KEEP_LOG:-}" ] && cp "$log" "$ZD_KEEP_LOG"
[ -n "$family" ] && { family_checks "$family" "$(dirname "$report")" || fail "the $family family did not show its effect"; }
echo "PASS: $actions actions with seed $seed on $source"
exit 0
