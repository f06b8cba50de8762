# Answers a program's file dialogs from outside, as a user would. Sourced by the window checks'
# shell drivers; needs xdotool and xwininfo on the check's display.

# The program's newest visible top-level window titled $2, by default without a title: the file
# chooser of Open and Import carries none, while the main window and the message boxes have one
# (the start page, shown when a document closes, is older than the chooser). A window the toolkit
# marks as a file chooser (its role) is taken before any other: another untitled window the web
# engine maps later would otherwise take the typed path.
file_chooser() {
  local w found= chooser=
  for w in $(xdotool search --onlyvisible --pid "$1" '' 2>/dev/null); do
    xwininfo -children -id "$w" 2>/dev/null | grep '^ *Parent window id: .*(the root window)' >/dev/null || continue
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "${2:-}" ] || continue
    [ "$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/ {print $NF}')" -gt 200 ] 2>/dev/null || continue
    found=$w
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '"GtkFileChooserDialog"' && chooser=$w
  done
  found=${chooser:-$found}
  [ -n "$found" ] && echo "$found"
}

# answer_file_dialogs WORK PID: while PID runs, each path the scenario writes into WORK/answer is
# typed into the program's file chooser once it shows: focus, Ctrl+L, the path, Return. The
# answer's optional second line names the dialog's title (default: none), its third the key
# pressed before typing (default ctrl+l; a save dialog's name field takes ctrl+a), its fourth
# keys pressed after the Return ("click" clicks into the file list: a folder typed, then
# "click ctrl+a Return" chooses all its files). Then waits
# for PID; sets `answered` (dialogs answered) and `rc` (PID's exit status).
answer_file_dialogs() {
  local work=$1 pid=$2 win path key title after last= since=0
  answered=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$work/answer" ] && win=$(file_chooser "$pid" "$(sed -n 2p "$work/answer")"); then
      path=$(sed -n 1p "$work/answer")
      title=$(sed -n 2p "$work/answer")
      key=$(sed -n 3p "$work/answer")
      after=$(sed -n 4p "$work/answer")
      rm -f "$work/answer"
      type_into_chooser "$win" "$path" "$key" "$after"
      answered=$((answered + 1))
      last=$win since=$SECONDS
    elif [ -n "$last" ] && [ $((SECONDS - since)) -ge 10 ]; then
      # On a loaded machine the keys can reach the chooser before it takes them: the same
      # chooser still up ten seconds later is answered again.
      if [ "$(file_chooser "$pid" "$title")" = "$last" ]; then
        type_into_chooser "$last" "$path" "${key:-ctrl+l} ctrl+a" "$after"
        since=$SECONDS
      else
        last=
      fi
    fi
    sleep 0.2
  done
  rc=0
  wait "$pid" || rc=$?
}

# type_into_chooser WINDOW PATH [KEYS [AFTER]]: focus, KEYS (default ctrl+l), the path, Return,
# then the keys AFTER (one at a time).
type_into_chooser() {
  {
    # Without a window manager keys can follow the pointer, which an earlier check on the
    # same display may have left anywhere: it goes onto the chooser first.
    xdotool mousemove --window "$1" 40 40
    focus_window "$1"
    sleep 0.5
    # shellcheck disable=SC2086
    xdotool key ${3:-ctrl+l}
    sleep 0.3
    xdotool type --delay 10 "$2"
    sleep 0.3
    xdotool key Return
    local k
    for k in ${4:-}; do
      # sound sleep: the chooser takes keys typed faster than it redraws a folder's list only late
      sleep 0.8
      if [ "$k" = click ]; then
        # The middle of the chooser, where its file list is.
        local w h
        w=$(xwininfo -id "$1" | awk '/Width:/ {print $NF}') h=$(xwininfo -id "$1" | awk '/Height:/ {print $NF}')
        xdotool mousemove --window "$1" $((w * 2 / 3)) $((h / 3)) click 1
      else
        xdotool key "$k"
      fi
    done
  } 2>/dev/null
}
