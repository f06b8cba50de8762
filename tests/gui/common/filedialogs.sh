# Answers a program's file dialogs from outside, as a user would. Sourced by the window checks'
# shell drivers; needs xdotool and xwininfo on the check's display.

# The scenario programs started after this describe their shown chooser in
# "$ZD_CHOOSER_STATE.<pid>" (tests/gui/common/chooserstate_ui.h): the keys go in once the chooser
# takes them and each step waits for what it should have done, instead of for a time. A program
# without that file is answered blind, with pauses.
export ZD_CHOOSER_STATE=$tmp/chooser-state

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
    grep -q '"GtkFileChooserDialog"' <<<"$(xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null)" && chooser=$w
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
  chooser_state_file=
  answered=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$work/answer" ] && win=$(file_chooser "$pid" "$(sed -n 2p "$work/answer")"); then
      chooser_state_file=$(chooser_state_of "$pid")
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

# chooser_state_of PID: the state file of PID's chooser, kept by PID or by a program it started
# (timeout, a wrapper); nothing when none keeps one.
chooser_state_of() {
  local p
  for p in "$1" $(pgrep -P "$1" 2>/dev/null) $(pgrep -P "$(pgrep -d, -P "$1" 2>/dev/null)" 2>/dev/null); do
    [ -f "$ZD_CHOOSER_STATE.$p" ] && echo "$ZD_CHOOSER_STATE.$p" && return 0
  done
  return 1
}
# chooser_state KEY: the value of KEY in the state the program keeps of its shown chooser
# (chooser_state_file); fails when the program keeps none.
chooser_state() {
  [ -n "${chooser_state_file:-}" ] && [ -f "$chooser_state_file" ] || return 1
  sed -n "s/^$1=//p" "$chooser_state_file"
}
# chooser_is KEY VALUE: the chooser's state says KEY=VALUE.
chooser_is() {
  [ "$(chooser_state "$1")" = "$2" ]
}
# chooser_holds PATH: the chooser's field holds PATH, or PATH and the "/" the toolkit completes a
# folder's name with.
chooser_holds() {
  local text
  text=$(chooser_state text) && { [ "$text" = "$1" ] || [ "$text" = "$1/" ]; }
}
# chooser_took_paste PATH: the chooser's field holds PATH, maybe with more after it (see
# chooser_put_path: a name the toolkit completed onto it late).
chooser_took_paste() {
  local text
  text=$(chooser_state text) && [ "${text#"$1"}" != "$text" ]
}
# chooser_list_loaded FOLDER: the chooser shows FOLDER and its file list has rows.
chooser_list_loaded() {
  chooser_is folder "$1" && [ "$(chooser_state rows)" -gt 0 ] 2>/dev/null
}
# chooser_all_selected: every row of the chooser's file list is selected.
chooser_all_selected() {
  local rows
  rows=$(chooser_state rows) && [ "$rows" -gt 0 ] 2>/dev/null && chooser_is selected "$rows"
}

# chooser_wait ROUNDS WHAT COMMAND...: wait_until, and the chooser's state when it runs out.
chooser_wait() {
  wait_until "$@" && return 0
  echo "$check: the chooser's state: $(tr '\n' ' ' <"$chooser_state_file" 2>/dev/null)" >&2
  return 1
}

# type_into_chooser WINDOW PATH [KEYS [AFTER]]: focus, KEYS (default ctrl+l), the path, Return,
# then the keys AFTER (one at a time). Where the program keeps its chooser's state, each step
# waits for the chooser to have taken the last: a field with the keys before the path, the path
# in it before Return (typed again over a field that lost or changed it), a typed folder's list
# loaded before a click into it, every row selected after ctrl+a.
type_into_chooser() {
  local win=$1 path=$2 keys=${3:-ctrl+l} after=${4:-} k attempt w h
  if ! [ -f "${chooser_state_file:-/nonexistent}" ] ||
    ! chooser_wait 50 "the program to say its chooser is shown" chooser_is chooser shown; then
    type_into_chooser_blind "$@"
    return
  fi
  # Without a window manager keys can follow the pointer, which an earlier check on the same
  # display may have left anywhere: it goes onto the chooser first.
  xdotool mousemove --window "$win" 40 40 2>/dev/null
  focus_window "$win" 2>/dev/null
  chooser_wait 100 "a field of the chooser to have the keys" eval '! chooser_is focus none'
  for k in $keys; do
    # Ctrl+L on a location field that has the keys already would hide it again.
    [ "$k" = ctrl+l ] && chooser_is focus entry && continue
    xdotool key "$k" 2>/dev/null
  done
  # A field that never takes the keys (a chooser whose location field stays hidden): typed blind.
  if ! chooser_wait 30 "the chooser's location or name field to have the keys" chooser_is focus entry; then
    type_into_chooser_blind "$@"
    return
  fi
  chooser_put_path "$win" "$path" || true
  # The chooser looks the typed path up in the background: it has taken it once the field no
  # longer begins with it (the chooser closed, or shows the typed folder), not before (a click
  # meanwhile is lost when the field hides). A Return it let pass while it still read the path's
  # folder is pressed again, while the chooser still has the keys (not a question it asks over
  # it); a path the late completion (below) lengthened is put right first.
  for attempt in 1 2 3; do
    dismiss_chooser_message "$win"
    chooser_holds "$path" || ! chooser_took_paste "$path" || chooser_put_path "$win" "$path" || true
    # The program's main window can take the focus back late (a command's end on a busy display).
    focus_window "$win" 2>/dev/null
    xdotool key Return 2>/dev/null
    chooser_wait 20 "the chooser to take $path (Return $attempt)" eval '! chooser_took_paste "$path"' && break
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] || break
  done
  for k in $after; do
    case $k in
    click)
      # The typed folder's list shown, then a click into its middle.
      chooser_wait 100 "the chooser to list ${path%/}" chooser_list_loaded "${path%/}"
      w=$(xwininfo -id "$win" 2>/dev/null | awk '/Width:/ {print $NF}')
      h=$(xwininfo -id "$win" 2>/dev/null | awk '/Height:/ {print $NF}')
      xdotool mousemove --window "$win" $((w * 2 / 3)) $((h / 3)) click 1 2>/dev/null
      chooser_wait 100 "the chooser's file list to have the keys" chooser_is focus list
      ;;
    ctrl+a)
      xdotool key ctrl+a 2>/dev/null
      chooser_wait 100 "every file of the chooser's list to be selected" chooser_all_selected
      ;;
    *) xdotool key "$k" 2>/dev/null ;;
    esac
  done
  return 0
}

# chooser_put_path WINDOW PATH: makes the field of the chooser WINDOW (it has the keys) hold PATH,
# in up to four tries. Over whatever the field holds (a name proposed, a completion the toolkit
# put in), the whole path. On a busy display the toolkit's completion list comes up while it lists
# a folder typed on the way and takes the keys that follow (a select-all too): End closes it and
# goes to the field, Shift+Home selects the field's text, and the path replaces it whole, pasted
# as a user would where a clipboard tool is at hand. (Emptying the field first does not hold: the
# toolkit completes an empty field with the folder's one name.)
# A field with nothing before its cursor has the toolkit list the folder the chooser shows, and
# when that listing ends, which can be after the pasted path went in, the folder's one name (the
# scenario's own, "zd_...") is completed onto the end of the path. Pasting again would select the
# whole field and start that listing anew, so only what came after the path is taken away, from
# the field's end, where the cursor never leaves the path's folder.
chooser_put_path() {
  local win=$1 path=$2 attempt text
  for attempt in 1 2 3 4; do
    dismiss_chooser_message "$win"
    chooser_holds "$path" && return 0
    text=$(chooser_state text)
    if [ "${text#"$path"}" != "$text" ]; then
      echo "$check: the chooser completed a name after the path (the field holds \"$text\"); taken away" >&2
      focus_window "$win" 2>/dev/null
      xdotool key End key --repeat $((${#text} - ${#path})) shift+Left key Delete 2>/dev/null
      chooser_wait 30 "the chooser's field to hold $path (the completion after it taken away)" \
        eval '[ "$(chooser_state text)" != "$text" ]' || continue
    else
      if command -v xclip >/dev/null; then
        printf '%s' "$path" | xclip -selection clipboard 2>/dev/null
        focus_window "$win" 2>/dev/null
        xdotool key End shift+Home ctrl+v 2>/dev/null
      else
        xdotool key End shift+Home type --delay 10 "$path" 2>/dev/null
      fi
      chooser_wait 30 "the chooser's field to hold $path (typing $attempt)" chooser_took_paste "$path"
    fi
  done
  chooser_holds "$path"
}

# dismiss_chooser_message WINDOW: answers the message the chooser WINDOW shows over itself, if any
# ("The folder contents could not be displayed" for a path typed over the end of another: it
# takes every key until answered), then puts the focus back on the chooser.
dismiss_chooser_message() {
  chooser_is message shown || return 0
  echo "$check: the chooser shows a message; answered with Return" >&2
  xdotool key Return 2>/dev/null
  chooser_wait 50 "the chooser's message to close" eval '! chooser_is message shown'
  focus_window "$1" 2>/dev/null
}

# type_into_chooser_blind: the same for a program that keeps no state of its chooser, with
# pauses in place of the waits.
type_into_chooser_blind() {
  {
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
