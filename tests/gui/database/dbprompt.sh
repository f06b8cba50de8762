# shellcheck shell=bash
# Sourced by the database window checks, after checkenv.sh: run() starts the database scenario
# ($prog on $tmp/sample.zddict, screenshots into $shots) and answers what its File menu command
# shows by typed keys: the data source prompt, then as the expectation says the accounts dialog
# after Save As, the log-on dialog (a wrong password first for "opened"), or the refusal's message.
# Sets rc to the program's status and leaves its output in $tmp/prog.out.
# run <file> <prefix> <expect>: starts the editor, answers the prompt by keys.
run() {
  local file=$1 prefix=$2 expect=$3
  export ZD_DATABASE_FILE=$file ZD_DATABASE_PREFIX=$prefix ZD_DATABASE_EXPECT=$expect ZD_DATABASE_SHOTS=$shots
  # Emptied here, not by the launch's own redirection: that runs in the child, and until it does
  # the wait below would read the last run's "DIALOG:" line.
  : >"$tmp/prog.out"
  : >"$tmp/prog.err"
  "$prog" "$tmp/sample.zddict" >"$tmp/prog.out" 2>"$tmp/prog.err" &
  pid=$!
  stop() { failure_shot; kill -KILL "$pid" 2>/dev/null; cat "$tmp/prog.out" "$tmp/prog.err" >&2; fail "$@"; }
  for _ in $(seq 1 600); do
    grep -q "^DIALOG:" "$tmp/prog.err" && break
    kill -0 "$pid" 2>/dev/null || stop "the program ended before the menu command"
    sleep 0.1
  done
  grep -q "^DIALOG:" "$tmp/prog.err" || stop "the menu command was not sent"
  dialog=""
  for _ in $(seq 1 300); do
    dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name "ODBC data source" 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || stop "no database prompt appeared"
  focus_window "$dialog"
  # The first field has the focus: replace its text, then the prefix's.
  xdotool key --delay 50 ctrl+a BackSpace
  xdotool type --delay 20 "$file"
  xdotool key --delay 50 Tab ctrl+a BackSpace
  xdotool type --delay 20 "$prefix"
  xdotool key --delay 100 Return
  if [ "$expect" = saved ]; then
    # The first account is made; the accounts dialog follows and is closed with its default button.
    users=""
    for _ in $(seq 1 300); do
      users=$(xdotool search --all --onlyvisible --pid "$pid" --name "User management" 2>/dev/null | head -n 1)
      [ -n "$users" ] && break
      sleep 0.1
    done
    [ -n "$users" ] || stop "the accounts dialog did not follow Save As"
    # Escape closes it (its only button is Close). A key sent while the dialog is still taking
    # the focus is lost, so it is sent again until the dialog is gone.
    for _ in $(seq 1 20); do
      focus_window "$users" 2>/dev/null
      xdotool key Escape
      for _ in $(seq 1 20); do
        xdotool search --all --onlyvisible --pid "$pid" --name "User management" >/dev/null 2>&1 || break 2
        sleep 0.1
      done
    done
  fi
  if [ "$expect" = opened ] || [ "$expect" = cached ]; then
    # logon <password>: waits for a log-on dialog other than the one answered before, types Admin
    # (the name field has the focus while it is empty) and the password, and confirms.
    answered=""
    logon() {
      local box=""
      for _ in $(seq 1 300); do
        box=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Log on$" 2>/dev/null | grep -vx "${answered:-none}" | head -n 1)
        [ -n "$box" ] && break
        sleep 0.1
      done
      [ -n "$box" ] || stop "no log-on dialog appeared ($1)"
      focus_window "$box"
      if [ -z "$answered" ]; then
        xdotool key --delay 50 ctrl+a BackSpace
        xdotool type --delay 20 "Admin"
        xdotool key --delay 50 Tab
      fi
      xdotool key --delay 50 ctrl+a BackSpace
      xdotool type --delay 20 "$1"
      xdotool key --delay 100 Return
      # The dialog goes before the next one comes.
      for _ in $(seq 1 300); do
        grep -qx "$box" <<<"$(xdotool search --all --onlyvisible --pid "$pid" --name "^Log on$" 2>/dev/null)" || break
        sleep 0.1
      done
      answered=$box
    }
    # The opened run answers the name first (then the program remembers it and puts the focus
    # on the password).
    if [ "$expect" = opened ]; then logon "not-the-password"; else answered=remembered-name; fi
    logon "Vortu"
  fi
  if [ "$expect" = refused ]; then
    # The refusal's message box: the program's window that is neither the frame nor the prompt.
    box=""
    for _ in $(seq 1 300); do
      for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in Zedra*|ODBC*) ;; *) box=$w;; esac
      done
      [ -n "$box" ] && break
      sleep 0.1
    done
    [ -n "$box" ] || stop "the prefix with a space was not refused with a message"
    focus_window "$box"
    xdotool key --delay 100 Return
  fi
  for _ in $(seq 1 900); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && stop "the program did not end after the save"
  wait "$pid"
  rc=$?
  cat "$tmp/prog.err" >>"$tmp/prog.out"
}
