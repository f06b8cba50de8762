# Sourced first by every window check: runs the check again on a virtual display when there is
# none, gives it private HOME and XDG folders (removed at exit) and a fail() that prints the
# program's log. Set before sourcing: check (the name in failure lines); optionally app (the
# program's settings name, default Zedra), screen (xvfb screen, e.g. "1280x1024x24") and
# log_lines (how much of the log a failure shows, default 60).
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  if [ -n "${screen:-}" ]; then
    exec xvfb-run -a -s "-screen 0 $screen" "$0" "$@"
  fi
  exec xvfb-run -a "$0" "$@"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
app=${app:-Zedra}
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brenlow" "$XDG_DATA_HOME"
log=$XDG_DATA_HOME/$app/Log.txt
conf=$XDG_CONFIG_HOME/Brenlow/$app.conf
fail() {
  echo "$check: $*" >&2
  [ -f "$log" ] && { echo "--- $log ---" >&2; tail -n "${log_lines:-60}" "$log" >&2; }
  exit 1
}
