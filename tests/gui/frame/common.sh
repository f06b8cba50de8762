# Shared by the frame's window checks: a display, private HOME and XDG folders, the program's
# log and configuration store, and a failure that shows the log.
check=frame
screen=1280x1024x24
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
# The id of the viewable top window whose title begins with $1, waiting up to 60 s.
find_window() {
  local win
  for _ in $(seq 1 600); do
    win=$(xwininfo -root -tree 2>/dev/null | awk -v t="$1" 'index($0, "\"" t) > 0 && $1 ~ /^0x/ && index($2, "\"" t) == 1 {print $1; exit}')
    if [ -n "$win" ] && grep -q 'Map State: IsViewable' <<<"$(xwininfo -id "$win" 2>/dev/null)"; then
      echo "$win"; return 0
    fi
    sleep 0.1
  done
  return 1
}
# "x y width height" of a window.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# Sets key=value in a group of the configuration store (INI text), adding what is missing.
set_conf() {
  local group=$1 key=$2 value=$3
  touch "$conf"
  grep -q "^\[$group\]" "$conf" || printf '[%s]\n' "$group" >> "$conf"
  if awk -v g="[$group]" -v k="$key" '$0 == g {in_g=1; next} /^\[/ {in_g=0} in_g && index($0, k "=") == 1 {found=1} END {exit !found}' "$conf"; then
    awk -v g="[$group]" -v k="$key" -v v="$value" '$0 == g {in_g=1; print; next} /^\[/ {in_g=0} in_g && index($0, k "=") == 1 {print k "=" v; next} {print}' "$conf" > "$conf.new" && mv "$conf.new" "$conf"
  else
    awk -v g="[$group]" -v k="$key" -v v="$value" '{print} $0 == g {print k "=" v}' "$conf" > "$conf.new" && mv "$conf.new" "$conf"
  fi
}
# The value of key in a group of the configuration store.
get_conf() {
  awk -v g="[$1]" -v k="$2" '$0 == g {in_g=1; next} /^\[/ {in_g=0} in_g && index($0, k "=") == 1 {print substr($0, length(k) + 2); exit}' "$conf"
}
