#!/usr/bin/env bash
# Two editors on one dictionary (client_scenario.cpp): the first serves a copy of the sample with
# an account; a window-free client (zd_client_harness) opens it too; the second editor opens it
# through File > Open > "Open document by connecting to zdServer", with the source dialog and the
# log-on dialog answered by typed keys (a wrong password first: the dialog comes back with the
# name kept, and only the password is typed again), changes an entry's headword and saves. The serving editor
# shows the change, and the window-free client receives it by polling. Then "AddExampleFromXML" is
# sent to the serving editor's linked-mode server with curl: refused without the launch's token or
# with a wrong one, and with it the example lands in the selected entry. Screenshots in <shots>.
# The typed keys go to a display of this check's own.
# usage: client.sh <zd_client_scenario> <zd_client_harness> <sample.zddict> <screenshot folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=server.client
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 harness=$2 sample=$3 shots=$4
preseed_attended fonts
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots" "$tmp/h"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
password="pass word 7"
lemma="headword saved through the server"
export ZD_CLIENT_PASSWORD=$password ZD_CLIENT_LEMMA=$lemma ZD_CLIENT_STOPFILE=$tmp/stop ZD_CLIENT_SHOTS=$shots

# Port 0: the server takes a free port itself and names it (a port picked here and let go could be
# taken by another program before the server binds it).
ZD_CLIENT_ROLE=serve timeout -k 10 170 "$prog" --serversetting " PORT = 0 " "$tmp/sample.zddict" \
  >"$tmp/serve.out" 2>"$tmp/serve.err" &
serve=$!
edit=""
hpid=""
stop() {
  failure_shot
  kill -KILL "$serve" ${edit:+"$edit"} ${hpid:+"$hpid"} 2>/dev/null
  cat "$tmp/serve.out" "$tmp/serve.err" "$tmp/edit.out" "$tmp/edit.err" "$tmp"/h/*.log >&2 2>/dev/null
  fail "$@"
}
wait_line() {  # wait_line <file> <text> <pid>: bounded wait for a line of a program
  for _ in $(seq 1 900); do
    grep -q "^$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^$2" "$1" || stop "no line \"$2\" in $1"
}
wait_line "$tmp/serve.out" "server: running on port [1-9]" "$serve"
port=$(sed -n 's/^server: running on port //p' "$tmp/serve.out")
entry=$(sed -n 's/^entry: //p' "$tmp/serve.out")
[ -n "$entry" ] || stop "the serving editor named no entry"

# The window-free client opens the dictionary now and polls once the edit is saved.
timeout -k 10 160 "$harness" "http://127.0.0.1:$port/jsonrpc/" editor "$password" 0 1 "$tmp/h" c0 >"$tmp/h/out" 2>&1 &
hpid=$!
wait_line "$tmp/h/c0.log" "done" "$hpid"

ZD_CLIENT_ROLE=edit ZD_CLIENT_ENTRY=$entry timeout -k 10 160 "$prog" >"$tmp/edit.out" 2>"$tmp/edit.err" &
edit=$!
# The editor's own process (timeout's child): its windows carry its process ID.
app=""
for _ in $(seq 1 100); do
  app=$(pgrep -P "$edit" | head -n 1)
  [ -n "$app" ] && break
  sleep 0.1
done
[ -n "$app" ] || stop "the second editor did not start"
wait_line "$tmp/edit.err" "DIALOG:" "$edit"
find_window() {  # find_window <title>: the second editor's visible window of that title
  local w=""
  for _ in $(seq 1 300); do
    w=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$edit" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
source=$(find_window "^Please select server name and port$") || stop "the source dialog did not open"
import -window root "$shots/client-source.png" 2>/dev/null
focus_window "$source"
# The server field has the focus: replace its text, then the port's.
xdotool key --delay 50 ctrl+a BackSpace
xdotool type --delay 20 "127.0.0.1"
xdotool key --delay 50 Tab ctrl+a BackSpace
xdotool type --delay 20 "$port"
xdotool key --delay 100 Return
box=$(find_window "^Log on$") || stop "the log-on dialog did not open"
focus_window "$box"
xdotool key --delay 50 ctrl+a BackSpace
xdotool type --delay 20 "editor"
xdotool key --delay 50 Tab ctrl+a BackSpace
xdotool type --delay 20 "not the password"
xdotool key --delay 100 Return
# The wrong password brings the dialog back with the name kept and the password field focused:
# only the password is typed again.
for _ in $(seq 1 300); do
  grep -qx "$box" <<<"$(xdotool search --all --onlyvisible --pid "$app" --name "^Log on$" 2>/dev/null)" || break
  sleep 0.1
done
again=""
for _ in $(seq 1 300); do
  again=$(xdotool search --all --onlyvisible --pid "$app" --name "^Log on$" 2>/dev/null | grep -vx "$box" | head -n 1)
  [ -n "$again" ] && break
  kill -0 "$edit" 2>/dev/null || break
  sleep 0.1
done
[ -n "$again" ] || stop "the log-on dialog did not come back after the wrong password"
focus_window "$again"
xdotool key --delay 50 ctrl+a BackSpace
xdotool type --delay 20 "$password"
xdotool key --delay 100 Return
wait_line "$tmp/edit.out" "client: saved" "$edit"
wait_line "$tmp/serve.out" "served: shows the change" "$serve"

# Linked mode: the corpus program's call reaches the serving editor only with the launch's token.
wait_line "$tmp/serve.out" "linked: [0-9]" "$serve"
read -r lport token _ <<<"$(sed -n 's/^linked: \([0-9]\)/\1/p' "$tmp/serve.out" | head -n 1)"
linked() {  # linked <sentence> [token]: AddExampleFromXML as the corpus program sends it
  local extra=""
  [ -n "${2:-}" ] && extra=",\"token\":\"$2\""
  curl -s --max-time 10 -H 'Content-Type: application/json' --data-binary \
    "{\"CorpusLineXML\":\"<zdCorpus><sentence>$1<source>check</source></sentence></zdCorpus>\"$extra}" \
    "http://127.0.0.1:$lport/jsonrpc/AddExampleFromXML/"
}
refused=$(linked "qzlinked without token")
echo "$refused" | $py -c 'import json,sys; r=json.load(sys.stdin); assert r["error"]["ErrorInfo"], r' ||
  stop "AddExampleFromXML without the token was not refused: $refused"
wrong=$(linked "qzlinked without token" "0$token")
echo "$wrong" | $py -c 'import json,sys; r=json.load(sys.stdin); assert r["error"]["ErrorInfo"], r' ||
  stop "AddExampleFromXML with a wrong token was not refused: $wrong"
accepted=$(linked "qzlinked with token" "$token")
echo "$accepted" | $py -c 'import json,sys; r=json.load(sys.stdin); assert "error" not in r, r' ||
  stop "AddExampleFromXML with the token was refused: $accepted"
wait_line "$tmp/serve.out" "linked: the example landed" "$serve"

touch "$tmp/h/final"
wait "$hpid" || stop "the window-free client failed"
grep -qx "$entry	$lemma" "$tmp/h/c0.view" || stop "the window-free client did not receive the change by polling"

touch "$ZD_CLIENT_STOPFILE"
wait "$edit"
rc_edit=$?
wait "$serve"
rc_serve=$?
cat "$tmp/edit.err" >>"$tmp/edit.out"
cat "$tmp/serve.err" >>"$tmp/serve.out"
checks_ran "$tmp/edit.out" $rc_edit "screenshot" "edit"
checks_ran "$tmp/serve.out" $rc_serve "File > Save kept the example" "serve"
[ -s "$shots/client-saved.png" ] && [ -s "$shots/served-change.png" ] && [ -s "$shots/linked-example.png" ] ||
  fail "a screenshot is missing"
echo "server.client: an entry edited in the second editor reached the serving editor and a polling client; a linked-mode example with the token landed, without it was refused"
exit 0
