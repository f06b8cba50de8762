#!/usr/bin/env bash
# The browse button of a sound attribute as a user works it: the real file chooser is answered
# by typing the path of a file outside the sound folder, the question whether to copy it there
# is answered Yes; the file must then be in the folder and only its name in the attribute.
# usage: browse-media.sh <zd_entry_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=entry-browse
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$tmp/sounds" "$tmp/recordings"
printf 'RIFF-bell' >"$tmp/recordings/bell.wav"
preseed_attended fonts

ZD_ENTRY_SCENARIO=browse ZD_ENTRY_SOUNDS="$tmp/sounds" "$prog" "$tmp/work.zddict" >"$tmp/prog.out" 2>&1 &
pid=$!
stop() { failure_shot; kill -KILL "$pid" 2>/dev/null; cat "$tmp/prog.out" >&2; fail "$@"; }
for _ in $(seq 1 600); do
  grep -q "^DIALOG:" "$tmp/prog.out" && break
  kill -0 "$pid" 2>/dev/null || stop "the program ended before the browse button"
  sleep 0.1
done
grep -q "^DIALOG:" "$tmp/prog.out" || stop "the browse button was not clicked"
main=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Zedra' 2>/dev/null | head -1)
# The next viewable window of the program that is not its main window.
next_dialog() {
  local found=""
  for _ in $(seq 1 300); do
    for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$w" = "$main" ] || [ "$w" = "${1:-}" ] || found=$w
    done
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
chooser=$(next_dialog)
[ -n "$chooser" ] || stop "no file chooser appeared"
# The path typed into the chooser's location field, then Return. On a loaded machine keys can be
# lost or come before the chooser takes them: a chooser still up twenty seconds later, with no
# other window of the program over it (the question comes as the chooser goes), gets the whole
# path again over whatever its field holds. The path is typed from the sound folder the chooser
# opens in: a full path would have the field complete "/tmp/tmp." against every other check's
# folder there, and that list took the keys typed after it.
chooser_up() { grep -qx "$chooser" <<<"$(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null)"; }
chooser_alone() {
  local w
  chooser_up || return 1
  for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$w" = "$main" ] || [ "$w" = "$chooser" ] || return 1
  done
}
for keys in ctrl+l "ctrl+l ctrl+a" "ctrl+l ctrl+a"; do
  [ "$keys" = ctrl+l ] || chooser_alone || break
  xdotool mousemove --window "$chooser" 40 40
  focus_window "$chooser"
  # shellcheck disable=SC2086
  xdotool key $keys
  xdotool type --delay 30 "../recordings/bell.wav"
  # sound sleep: the field completes a typed folder's name before it takes Delete and Return
  sleep 1
  xdotool key --delay 100 Delete Return
  for _ in $(seq 1 200); do
    chooser_up || break
    sleep 0.1  # sound sleep: the pause of one round of a bounded wait
  done
  chooser_up || break
done
question=""
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool getwindowname "$chooser" >/dev/null 2>&1 && chooser_up && { sleep 0.1; continue; }
  question=$(next_dialog "$chooser")
  break
done
[ -n "$question" ] || stop "the copy question did not appear"
sleep 1
focus_window "$question"
xdotool key Return
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && stop "the program did not end"
wait "$pid"
checks_ran "$tmp/prog.out" $? "the row shows the name" "browse run"
[ "$(cat "$tmp/sounds/bell.wav")" = "RIFF-bell" ] || fail "the sound folder does not hold the file"
[ -f "$tmp/recordings/bell.wav" ] || fail "the chosen file was moved"
exit 0
