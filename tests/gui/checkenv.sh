# Sourced first by every window check: runs the check again on a virtual display when there is
# none, gives it private HOME and XDG folders (removed at exit) and a fail() that prints the
# program's log. Set before sourcing: check (the name in failure lines); optionally app (the
# program's settings name, default Zedra), screen (xvfb screen, e.g. "1280x1024x24") and
# log_lines (how much of the log a failure shows, default 60).
set -uo pipefail
# Under pipefail a "producer | grep -q" fails when grep stops at its match while the producer still
# writes (its SIGPIPE is the pipe's status): a pipe from a log or a long listing reads to the end
# ("grep ... >/dev/null") instead.
if [ -z "${DISPLAY:-}" ]; then
  if [ -n "${screen:-}" ]; then
    exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/with-xvfb" -s "-screen 0 $screen" "$0" "$@"
  fi
  exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/with-xvfb" "$0" "$@"
fi
# The check's folder lies in a folder of the window checks' own, not among everything else in the
# system's temporary folder: a file chooser lists the folders of a path typed into it, and a
# temporary folder of thousands of entries (database drivers' logs, other programs' files) keeps
# it busy long enough to drop the keys that follow.
mkdir -p "${TMPDIR:-/tmp}/zd-checks"
tmp=$(mktemp -d -p "${TMPDIR:-/tmp}/zd-checks")
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
app=${app:-Zedra}
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brenlow" "$XDG_DATA_HOME"
log=$XDG_DATA_HOME/$app/Log.txt
conf=$XDG_CONFIG_HOME/Brenlow/$app.conf
fail() {
  echo "$check: $*" >&2
  [ -f "$log" ] && { echo "--- $log ---" >&2; tail -n "${log_lines:-60}" "$log" >&2; }
  [ -n "${failure_shot_taken:-}" ] || display_shot
  exit 1
}
# Takes the failure's shot of the display now, while the programs are still on it: a caller that
# stops them before fail() calls this first (fail() then takes no shot of its own, which would
# show an empty display).
failure_shot() {
  display_shot
  failure_shot_taken=1
}
# Saves a shot of the whole display in the folder ZD_GUI_FAILURE_SHOTS names (CTest sets it beside
# the check's output) and says where; nothing without it.
display_shot() {
  [ -n "${ZD_GUI_FAILURE_SHOTS:-}" ] || return 0
  mkdir -p "$ZD_GUI_FAILURE_SHOTS"
  local shot=$ZD_GUI_FAILURE_SHOTS/$check-$$-$SECONDS.png
  timeout -k 5 20 import -window root "$shot" 2>/dev/null && echo "$check: screenshot $shot" >&2
}
# wait_until <rounds> <what> <command...>: runs the command until it succeeds, every tenth of a
# second or so, at most <rounds> times (a bound, not a clock: a loaded machine only makes it
# longer). On running out it says what it waited for and what it saw (the focused window, the
# log's last lines, a shot of the display) and returns 1; the caller decides whether to fail.
wait_until() {
  local rounds=$1 what=$2 i
  shift 2
  for ((i = 0; i < rounds; i++)); do
    "$@" && return 0
    sleep 0.1  # sound sleep: the pause of one round of a bounded wait
  done
  "$@" && return 0
  echo "$check: waited for $what; saw: focus on \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\"" >&2
  [ -f "$log" ] && { echo "--- last lines of $log ---" >&2; tail -n 5 "$log" >&2; }
  display_shot
  return 1
}
# Preseeds the settings of an attended start, so that nothing asks but what the check answers:
# the usage-log question was answered before ("Common.conf"), the update check goes to a closed
# loopback port and, with "fonts", the missing-fonts notice is switched off.
preseed_attended() {
  printf '[ImprovementProgram]\nAlreadyAsked=1\nParticipate=0\n' >"$XDG_CONFIG_HOME/Brenlow/Common.conf"
  printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n' >>"$conf"
  if [ "${1:-}" = fonts ]; then
    printf '[UserInterface]\nDontShowMissingFontsWarning=1\n' >>"$conf"
  fi
}
# checks_ran <output> <exit status> <text of the last PASS line> <name of the run>: shows the
# run's PASS, FAIL and NOTE lines and fails unless no check failed, the last one passed and the
# program exited with 0.
checks_ran() {
  local out=$1 rc=$2 last=$3 run=$4
  grep -E "^(PASS|FAIL|NOTE|INFO|DIFF)" "$out" >&2
  grep -q "^FAIL:" "$out" && fail "$run: a check failed"
  awk -v p="PASS: $last" 'index($0, p) == 1 {found = 1} END {exit !found}' "$out" ||
    fail "$run: the checks did not run to their end"
  [ "$rc" -eq 0 ] || fail "$run: exit status $rc"
}
# Gives the X window the keyboard focus and waits until the display has done so (xdotool). The
# wait is bounded: without a window manager a window that never takes the focus would hold
# xdotool, and the check with it, forever.
focus_window() {
  timeout -k 10 5 xdotool windowfocus --sync "$1" || xdotool windowfocus "$1"
}
