#!/usr/bin/env bash
# The real editor started with "--serversetting port=<p> --serverstart" and a copy of the sample,
# nobody touching a menu: the server answers "ServerStatus" on the port and writes its log; the
# program closes cleanly and the port is closed. Started again on a port another process holds,
# it shows the warning "Failed to start server", writes the failure with the port to its log and
# the server log, and goes on running without a server.
# usage: serverstart.sh <zedra> <sample.zddict> <screenshot folder>
check=serverstart
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
# The server log, under the name set on the command line, in the user's logs folder.
base=serverstart-log
serverlog=$XDG_DATA_HOME/Brenlow/Logs/Server/$base.log
holder=""
pid=""
app_pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$holder" ] && kill -KILL "$holder" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
stop() {
  cat "$tmp/out" "$tmp/err" >&2 2>/dev/null
  [ -f "$serverlog" ] && { echo "--- $serverlog ---" >&2; cat "$serverlog" >&2; }
  fail "$@"
}

# start <port>: the editor with the server settings on its command line; sets pid and app_pid.
start() {
  : >"$tmp/out"
  : >"$tmp/err"
  timeout -k 10 150 "$prog" --serversetting "port=$1" --serversetting "serverlogbasefilename=$base" \
    --serverstart "$tmp/sample.zddict" >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  app_pid=""
  for _ in $(seq 1 100); do
    app_pid=$(pgrep -P "$pid" | head -n 1)
    [ -n "$app_pid" ] && break
    sleep 0.1
  done
  [ -n "$app_pid" ] || stop "the program did not start"
}
# close: SIGTERM (a normal close); the program must end by itself with status 0.
close() {
  kill -TERM "$app_pid"
  for _ in $(seq 1 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && stop "the program did not close within 30 s of SIGTERM"
  wait "$pid"
  rc=$?
  pid="" app_pid=""
  [ "$rc" -eq 0 ] || stop "the program exited with $rc"
}
# wait_grep <file> <fixed text> <what>: bounded wait for a line while the program runs.
wait_grep() {
  for _ in $(seq 1 600); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -qF -- "$2" "$1" 2>/dev/null || stop "$3"
}

# 1. A free port: the server answers as soon as the start-up has run.
port=$($py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
start "$port"
status=""
for _ in $(seq 1 600); do
  status=$(curl -s --max-time 5 "http://127.0.0.1:$port/jsonrpc/ServerStatus/")
  [ -n "$status" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$status" ] || stop "no answer on port $port"
echo "$status" | $py -c 'import json,sys; r=json.load(sys.stdin)["result"]; assert r["databases"]=="1" and r["authrequired"]=="none", r' ||
  stop "ServerStatus: $status"
wait_grep "$serverlog" "Started server on port $port" "the server log does not show the start on port $port"
import -window root "$shots/serverstart-running.png" 2>/dev/null
close
grep -qF "Stopped server" "$serverlog" || stop "the server log does not show the stop"
curl -s --max-time 5 "http://127.0.0.1:$port/jsonrpc/ServerStatus/" >/dev/null &&
  stop "the port still answers after the program closed"

# 2. A port another process listens on (every address, as the server would).
$py -c '
import socket, sys, time
s = socket.socket()
s.bind(("0.0.0.0", 0))
s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(300)' "$tmp/held" &
holder=$!
for _ in $(seq 1 100); do
  [ -s "$tmp/held" ] && break
  sleep 0.1
done
[ -s "$tmp/held" ] || stop "no port could be held for the check"
held=$(cat "$tmp/held")
start "$held"
wait_grep "$log" "Failed to start server" "the program's log does not show \"Failed to start server\""
wait_grep "$serverlog" "Failed to start server on port $held:" "the server log does not name the port that failed"
# The warning is a box the user closes.
box=""
for _ in $(seq 1 300); do
  box=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^Zedra$" 2>/dev/null | head -n 1)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$box" ] || stop "no warning box after the failed start"
import -window root "$shots/serverstart-failed.png" 2>/dev/null
for _ in $(seq 1 20); do
  focus_window "$box" 2>/dev/null
  xdotool key Return
  for _ in $(seq 1 20); do
    xdotool search --all --onlyvisible --pid "$app_pid" --name "^Zedra$" >/dev/null 2>&1 || break 2
    sleep 0.1
  done
done
xdotool search --all --onlyvisible --pid "$app_pid" --name "^Zedra$" >/dev/null 2>&1 && stop "the warning box did not close"
grep -qF "Started server" <(grep -F "port $held" "$serverlog") && stop "the server log claims a start on the held port"
close
kill -KILL "$holder" 2>/dev/null
holder=""
[ -s "$shots/serverstart-running.png" ] || fail "no screenshot of the running server"
echo "serverstart: answered ServerStatus on port $port; the held port $held gave \"Failed to start server\""
exit 0
