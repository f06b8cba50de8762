# Shared by the start-up checks: a private HOME and XDG folders per run, and a display.
check=startup
log_lines=80
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
prog=$1
name=$(basename "$prog")
# Succeeds when the lines (fixed texts) occur in the log in this order.
in_order() {
  local from=0 n
  for text in "$@"; do
    n=$(grep -n -F -m1 -- "$text" <<<"$(tail -n +"$((from + 1))" "$log")" | cut -d: -f1)
    [ -n "$n" ] || fail "\"$text\" missing or out of order"
    from=$((from + n))
  done
}
