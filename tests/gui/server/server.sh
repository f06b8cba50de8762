#!/usr/bin/env bash
# The program's server through the real menus (server_scenario.cpp) on a copy of the sample: the
# scenario clicks hamburger > "[Advanced] Integrated Server" > "Start server"; this script answers
# the "Server settings" dialog with a key, then calls the server with curl on loopback (status,
# entry list, the HTML page read with html5lib and searched by "/?q="), and lets the scenario click
# Tools > "Stop zdServer" while a request of its own never ends (it waits for a worker that keeps
# the document): the stop returns, the menu opens again; afterwards the port no longer answers.
# usage: server.sh <zd_server_scenario> <sample.zddict> <screenshot folder>
check=server
screen=1280x1600x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
port=$($py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export ZD_SERVER_PORT=$port ZD_SERVER_STOPFILE=$tmp/stop ZD_SERVER_SHOTS=$shots
timeout -k 10 150 "$prog" --serversetting " PORT = $port " "$tmp/sample.zddict" >"$tmp/out" 2>"$tmp/err" &
pid=$!
stop() { failure_shot; kill -KILL "$pid" ${app_pid:-} 2>/dev/null; cat "$tmp/out" "$tmp/err" >&2; fail "$@"; }
# The program's own process (timeout's child): its windows carry its process ID.
app_pid=""
for _ in $(seq 1 100); do
  app_pid=$(pgrep -P "$pid" | head -n 1)
  [ -n "$app_pid" ] && break
  sleep 0.1
done
[ -n "$app_pid" ] || stop "the program did not start"

wait_line() {  # wait_line <file> <text>: bounded wait for a line of the scenario
  for _ in $(seq 1 600); do
    grep -q "^$2" "$1" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^$2" "$1" || stop "no line \"$2\""
}

wait_line "$tmp/err" "DIALOG:"
dialog=""
for _ in $(seq 1 300); do
  dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^Server settings$" 2>/dev/null | head -n 1)
  [ -n "$dialog" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$dialog" ] || stop "the settings dialog did not open after Start server"
import -window root "$shots/server-settings.png" 2>/dev/null
# Escape closes it (the server starts with the settings as they are). A key sent while the dialog
# is still taking the focus is lost, so it is sent again until the dialog is gone.
for _ in $(seq 1 20); do
  focus_window "$dialog" 2>/dev/null
  xdotool key Escape
  for _ in $(seq 1 20); do
    xdotool search --all --onlyvisible --pid "$app_pid" --name "^Server settings$" >/dev/null 2>&1 || break 2
    sleep 0.1
  done
done
xdotool search --all --onlyvisible --pid "$app_pid" --name "^Server settings$" >/dev/null 2>&1 &&
  stop "the settings dialog did not close"
wait_line "$tmp/out" "server: running on port"
grep -q "^server: running on port $port$" "$tmp/out" || stop "the server does not run on the port set on the command line"

api() { curl -s --max-time 10 "http://127.0.0.1:$port$1"; }
status=$(api "/jsonrpc/ServerStatus/")
echo "$status" | $py -c 'import json,sys; r=json.load(sys.stdin)["result"]; assert r["databases"]=="1" and r["authrequired"]=="none", r' ||
  stop "ServerStatus: $status"
list=$(api "/api/EntryList/")
echo "$list" | $py -c 'import json,sys; r=json.load(sys.stdin); assert r["succeeded"]=="y" and int(r["numentries"])==len(r["entries"])>0, r' ||
  stop "EntryList: ${list:0:200}"
# A headword of the list, searched on the page: the page names it and lists a result.
word=$(echo "$list" | $py -c 'import json,sys; print(sorted(json.load(sys.stdin)["entries"].values(), key=len)[-1])')
query=$($py -c 'import sys,urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$word")
api "/" >"$tmp/page.html" || stop "the page could not be fetched"
api "/?q=$query" >"$tmp/search.html" || stop "the search page could not be fetched"
$py - "$tmp/page.html" "$tmp/search.html" "$word" <<'PY' || stop "the pages are not what a browser expects"
import re, sys, html5lib
def read(path):
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    doc = parser.parse(open(path, 'rb').read())
    return doc, ''.join(doc.find('body').itertext())
page, text = read(sys.argv[1])
forms = [f for f in page.iter('form') if f.get('action') == '/' and f.find('input').get('name') == 'q']
assert forms, 'the page has no search form'
assert 'Document name' in text, text
search, found = read(sys.argv[2])
word = sys.argv[3]
assert 'Search:' + word in found, found[:400]
counts = [int(n) for n in re.findall(r'Results in section: ([0-9]+)', found)]
assert len(counts) == 2 and sum(counts) >= 1, found[:400]
assert found.count(word) >= 2, 'the result does not show the headword'
PY
# A query with markup comes back escaped, never as markup.
grep -q "<script>" <<<"$(api "/?q=%3Cscript%3Ex%3C%2Fscript%3E")" && stop "the page echoes markup unescaped"
import -window root "$shots/server-pages.png" 2>/dev/null

touch "$ZD_SERVER_STOPFILE"
wait "$pid"
rc=$?
cat "$tmp/err" >>"$tmp/out"
checks_ran "$tmp/out" $rc "the abandoned request's connection was closed without an answer" "server"
curl -s --max-time 5 "http://127.0.0.1:$port/jsonrpc/ServerStatus/" >/dev/null && fail "the port still answers after Stop zdServer"
grep -q "zServerStop" "$log" || fail "the log does not show Tools > Stop zdServer"
[ -s "$shots/server-settings.png" ] || fail "no screenshot of the settings dialog"
[ -s "$shots/server-running.png" ] || fail "no screenshot of the running server"
echo "server: started from the menu, answered curl on port $port, stopped from the Tools menu"
exit 0
