# Shared by the merge, backup and export checks: a private HOME and XDG folders per run, a display,
# the log.
check=docs2
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
prog=$1
# Runs the scenario program; fails unless every step passed and the last one ran.
run_scenario() {
  local last=$1
  shift
  timeout -k 10 150 "$prog" --nouserinteraction "$@" >"$tmp/out" 2>&1
  local rc=$?
  grep -E "^(PASS|FAIL):|automatic backup after" "$tmp/out" >&2
  [ "$rc" -eq 0 ] || fail "scenario exit status $rc"
  grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
  grep -q "^PASS: $last" "$tmp/out" || fail "the scenario did not run to its end"
}
