#!/usr/bin/env bash
# The PostgreSQL server of the run stopped in the middle of the editor's open of a database
# document, on the run's own throwaway server. A psql session holds the entries table locked, so
# the open is caught waiting on it; the server is then stopped (which ends every session).
# - window: an attended open (reconnect_scenario.cpp): the reconnect window shows while the
#   server is down (screenshot), the server is started again, the open goes on and both section
#   windows list every entry.
# - giveup: the editor's unattended open with a short "ReconnectTimeoutSeconds" and the server
#   kept down: the automatic backup and the error log are written and the run ends with status 3
#   within the limit.
# usage: reconnect.sh window|giveup <program> <setup program (twoeditors)> <sample.zddict> <shot folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=database.${1:-}
[ "${1:-}" = window ] && check=database.reconnect
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
mode=$1 prog=$2 setup=$3 sample=$4 shots=$5
[ "$mode" = window ] || [ "$mode" = giveup ] || fail "unknown mode \"$mode\""
preseed_attended fonts
. "$(dirname "$0")/pgcheck.sh"
runner="" locker=""
pg_kill_pids() { echo "$runner $locker"; }
q() {
  timeout -k 10 30 psql -X -q -A -t -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres -c "$1"
}
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
[ "$mode" = window ] && rm -f "$shots"/reconnect-*.png
ZD_TWO_ROLE=setup ZD_TWO_WORK=$work ZD_TWO_SOURCE="zdpg|zd_" timeout -k 10 120 "$setup" --nouserinteraction \
  "$work/sample.zddict" >"$tmp/setup.out" 2>&1
rc=$?
checks_ran "$tmp/setup.out" $rc "the database is set up" "setup"
entries=$(q "SELECT COUNT(*) FROM zd_entries WHERE deleted = 0")
[ "${entries:-0}" -gt 0 ] || fail "the database holds no entries"

stop() {
  failure_shot
  kill -KILL ${runner:+"$runner"} 2>/dev/null
  cat "$tmp/run.out" >&2 2>/dev/null
  fail "$@"
}
# until_true <seconds> <command...>: a bounded wait for the command to succeed.
until_true() {
  local until=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt $until ]; do
    "$@" && return 0
    sleep 0.2
  done
  "$@"
}
running() { kill -0 "$runner" 2>/dev/null; }

# The lock: held by a session that sleeps (the server's stop ends it).
timeout -k 10 280 psql -X -q -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres \
  -c "BEGIN; LOCK TABLE zd_entries IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(270);" >/dev/null 2>&1 &
locker=$!
locked() { [ "$(q "SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation
                   WHERE c.relname = 'zd_entries' AND l.mode = 'AccessExclusiveLock' AND l.granted")" = 1 ]; }
until_true 30 locked || fail "the entries table was not locked"

source="Admin:Vortu?odbc|zdpg|zd_"
limit=4
if [ "$mode" = window ]; then
  ZD_RECONNECT_ENTRIES=$entries ZD_RECONNECT_SHOTS=$shots timeout -k 10 240 "$prog" "$source" >"$tmp/run.out" 2>&1 &
else
  backups=$tmp/backups
  mkdir -p "$backups"
  printf '[Backups]\nBackupFolder=%s\n[ODBC]\nReconnectTimeoutSeconds=%s\n' "$backups" "$limit" >>"$conf"
  timeout -k 10 240 "$prog" --nouserinteraction --autoexit "$source" >"$tmp/run.out" 2>&1 &
fi
runner=$!
# The editor's sessions are named "zedra-<process id>".
waiting() {
  pid=$(q "SELECT substr(application_name, 7) FROM pg_stat_activity
           WHERE wait_event_type = 'Lock' AND application_name LIKE 'zedra-%' LIMIT 1")
  [ -n "$pid" ]
}
until_true 150 waiting || stop "the editor's open did not reach the locked table"
grep -q "connection to the database was lost" "$log" 2>/dev/null && stop "a lost connection was logged before the server stopped"
timeout -k 10 60 "$pgserver" halt "$pgstate" || stop "the server did not stop"
halted=$SECONDS
locker=""

if [ "$mode" = window ]; then
  window() { wid=$(timeout -k 10 10 xdotool search --all --onlyvisible --pid "$pid" --name "^Reconnecting to the database$" | head -n 1); [ -n "$wid" ]; }
  until_true 60 window || stop "no reconnect window while the server is down"
  # Still there a moment later: the window waits for the server, it does not flash by.
  sleep 1
  window || stop "the reconnect window went while the server is down"
  timeout -k 10 30 import -window "$wid" "$shots/reconnect-window.png" || stop "the reconnect window was not shot"
  timeout -k 10 60 "$pgserver" resume "$pgstate" || stop "the server did not start again"
  gone() { ! timeout -k 10 10 xdotool search --all --onlyvisible --pid "$pid" --name "^Reconnecting to the database$" >/dev/null; }
  until_true 60 gone || stop "the reconnect window stayed after the server came back"
  wait "$runner"
  rc=$?
  runner=""
  checks_ran "$tmp/run.out" $rc "the scenario ran to its end" "reconnect"
  grep -q "zcODBC: reconnected" "$log" || fail "the log does not say the connection was rebuilt"
  for shot in window opened; do
    [ -s "$shots/reconnect-$shot.png" ] || fail "no screenshot reconnect-$shot.png"
  done
  echo "$check: the reconnect window while the server was down, the open went on with every entry"
  exit 0
fi

ended() { ! running; }
until_true $((limit + 90)) ended || stop "the editor did not end after the server stayed away"
took=$((SECONDS - halted))
wait "$runner"
rc=$?
runner=""
[ "$rc" -eq 3 ] || { cat "$tmp/run.out" >&2; fail "exit status $rc, not 3"; }
grep -q "reconnecting was given up" "$log" || fail "the log does not say the reconnect was given up"
# Within the limit: the wait itself, and the backup and the end of the program after it.
[ "$took" -le $((limit + 60)) ] || fail "the run ended $took s after the server stopped (limit $limit s)"
[ "$took" -ge $((limit - 1)) ] || fail "the run ended $took s after the server stopped, before the limit ($limit s)"
backup=$(find "$backups" -type f -size +0 | head -n 1)
[ -n "$backup" ] || fail "no automatic backup in $backups"
errorlog=$(find "$XDG_DATA_HOME" "$HOME" -name 'ErrorLog_*_ODBC*.txt' 2>/dev/null | head -n 1)
[ -n "$errorlog" ] || fail "no error log was saved"
grep -q "reconnecting was given up" "$errorlog" || fail "the error log does not hold the give-up"
echo "$check: given up after $took s (limit $limit s), exit status 3, backup $(basename "$backup"), $(basename "$errorlog")"
exit 0
