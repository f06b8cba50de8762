# Shared by the merge, backup and export checks: a private HOME and XDG folders per run, a display,
# the log.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "$0" "$@"
fi
prog=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
log=$XDG_DATA_HOME/Zedra/Log.txt
fail() {
  echo "docs2: $*" >&2
  [ -f "$log" ] && { echo "--- $log ---" >&2; tail -n 60 "$log" >&2; }
  exit 1
}
# Runs the scenario program; fails unless every step passed and the last one ran.
run_scenario() {
  local last=$1
  shift
  timeout 150 "$prog" --nouserinteraction "$@" >"$tmp/out" 2>&1
  local rc=$?
  grep -E "^(PASS|FAIL):|automatic backup after" "$tmp/out" >&2
  [ "$rc" -eq 0 ] || fail "scenario exit status $rc"
  grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
  grep -q "^PASS: $last" "$tmp/out" || fail "the scenario did not run to its end"
}
