# Shared by the start-up checks: a private HOME and XDG folders per run, and a display.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "$0" "$@"
fi
prog=$1
name=$(basename "$prog")
if [ "$name" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
log=$XDG_DATA_HOME/$app/Log.txt
conf=$XDG_CONFIG_HOME/Brenlow/$app.conf
fail() {
  echo "startup: $*" >&2
  [ -f "$log" ] && { echo "--- $log ---" >&2; tail -n 80 "$log" >&2; }
  exit 1
}
# Succeeds when the lines (fixed texts) occur in the log in this order.
in_order() {
  local from=0 n
  for text in "$@"; do
    n=$(tail -n +"$((from + 1))" "$log" | grep -n -F -m1 -- "$text" | cut -d: -f1)
    [ -n "$n" ] || fail "\"$text\" missing or out of order"
    from=$((from + n))
  done
}
