# Sourced by the compare checks' drivers after setting check; their arguments are
# <zd_compare_scenario> <sample.xml> <folder of the compare scripts>. Sources checkenv.sh and
# filedialogs.sh, sets prog, sample, scripts and work (made) and exports the scenario's folders.
screen=1280x1024x24
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../common/filedialogs.sh"
prog=$1 sample=$2 scripts=$3
work=$tmp/work
mkdir -p "$work"
export ZD_SHOTS=${ZD_SHOTS:-$(cd "$(dirname "$prog")/.." && pwd)/gui}
export ZD_COMPARE_WORK=$work ZD_COMPARE_SCRIPTS=$scripts

# The two English-Dutch dictionaries from Debian's FreeDict word lists, made in $work by the
# compare engine's freedict_pair.py from the sample.
freedict_pair() {
  local d
  for d in eng-nld nld-eng; do
    [ -f /usr/share/dictd/freedict-$d.index ] || fail "dict-freedict-$d is not installed (scripts/install-deps)"
  done
  python3 "$scripts/freedict_pair.py" "$sample" "$work" || fail "the two dictionaries could not be made"
}

# click_progress_cancel PID ROUNDS WHAT [FILE]: while PID runs (at most ROUNDS rounds of 0.05 s)
# and, with FILE, once FILE exists: clicks the Cancel of the compare window's progress as soon as
# it shows (at the bottom right, where its only button sits), and again while it stays up (a click
# can come before it takes input); touches $work/cancel-clicked at each click and says how often
# WHAT's Cancel was clicked. ZD_COMPARE_PROGRESS_SHOT names a shot of the progress to take.
click_progress_cancel() {
  local pid=$1 rounds=$2 what=$3 after=${4:-} w x y width height i clicks=0 last=-10
  for ((i = 0; i < rounds; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    if [ -z "$after" ] || [ -f "$after" ]; then
      w=$(xdotool search --onlyvisible --pid "$pid" --name '^Compare and merge$' 2>/dev/null | head -1)
      if [ -n "$w" ]; then
        read -r x y width height < <(xwininfo -id "$w" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
        if [ "${width:-0}" -gt 150 ] && [ $((i - last)) -ge 5 ]; then
          [ -n "${ZD_COMPARE_PROGRESS_SHOT:-}" ] && import -window "$w" "$ZD_COMPARE_PROGRESS_SHOT" 2>/dev/null
          xdotool mousemove $((x + width - 62)) $((y + height - 24)) click 1 2>/dev/null
          clicks=$((clicks + 1)) last=$i
          touch "$work/cancel-clicked"
        fi
      fi
    fi
    sleep 0.05  # sound sleep: the pause of one round of the bounded wait for the progress
  done
  echo "$what Cancel clicked $clicks time(s)" >&2
}
