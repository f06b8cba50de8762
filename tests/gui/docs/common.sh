# Shared by the document checks: a private HOME and XDG folders per run, a display, the log.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "$0" "$@"
fi
prog=$1
samples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
log=$XDG_DATA_HOME/Zedra/Log.txt
fail() {
  echo "docs: $*" >&2
  [ -f "$log" ] && { echo "--- $log ---" >&2; tail -n 60 "$log" >&2; }
  exit 1
}
