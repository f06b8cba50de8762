#!/usr/bin/env bash
# Two editors on one PostgreSQL database as two users (twoeditors_scenario.cpp), on the run's own
# throwaway server: Bob checks an entry out; Admin is refused it with a message naming Bob, then
# takes the maintenance lock with Dictionary > Lock, whose window lists Bob, and Force logoff
# answered Yes; psql sees the lock and Bob logged off; Bob's next check shows the maintenance
# warning; Admin gives the lock back. Screenshots in <shots>.
# usage: twoeditors.sh <scenario program> <sample.zddict> <screenshot folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=database.twoeditors
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
. "$(dirname "$0")/pgcheck.sh"
bob="" admin=""
pg_kill_pids() { echo "$bob $admin"; }
psql_value() {
  timeout -k 10 30 psql -X -A -t -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres -c "$1"
}
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
rm -f "$shots"/twoeditors-*.png
export ZD_TWO_WORK=$work ZD_TWO_SHOTS=$shots ZD_TWO_SOURCE="zdpg|zd_"
source="odbc|zdpg|zd_"

ZD_TWO_ROLE=setup timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/setup.out" 2>&1
rc=$?
checks_ran "$tmp/setup.out" $rc "the database is set up" "setup"
admin_id=$(psql_value "SELECT user_id FROM zd_users WHERE name = 'Admin'")
bob_id=$(psql_value "SELECT user_id FROM zd_users WHERE name = 'Bob'")
[ -n "$admin_id" ] && [ -n "$bob_id" ] || fail "the database holds no accounts Admin and Bob"

stop() {
  failure_shot
  kill -KILL ${bob:+"$bob"} ${admin:+"$admin"} 2>/dev/null
  cat "$tmp/bob.out" "$tmp/admin.out" >&2 2>/dev/null
  fail "$@"
}
wait_line() {  # wait_line <file> <text> <pid>: bounded wait for a line of a program
  for _ in $(seq 1 1500); do
    grep -q "^$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^$2" "$1" || stop "no line \"$2\" in $1"
}

ZD_TWO_ROLE=bob timeout -k 10 300 "$prog" "Bob:secret?$source" >"$tmp/bob.out" 2>&1 &
bob=$!
wait_line "$tmp/bob.out" "bob: holds" "$bob"
[ "$(psql_value "SELECT user_id FROM zd_checkouts")" = "$bob_id" ] || stop "the checkouts table does not hold Bob's entry"

ZD_TWO_ROLE=admin timeout -k 10 300 "$prog" "Admin:Vortu?$source" >"$tmp/admin.out" 2>&1 &
admin=$!
wait_line "$tmp/admin.out" "admin: locked" "$admin"
[ "$(psql_value "SELECT database_lock_user_id FROM zd_info")" = "$admin_id" ] || stop "the info table does not name Admin as the lock's holder"
[ "$(psql_value "SELECT loggedin FROM zd_users WHERE name = 'Bob'")" = 0 ] || stop "Bob is still marked logged on after Force logoff"

touch "$work/locked"
wait_line "$tmp/bob.out" "bob: warned" "$bob"
wait "$bob"
rc_bob=$?
bob=""
touch "$work/unlock"
wait "$admin"
rc_admin=$?
admin=""
checks_ran "$tmp/bob.out" $rc_bob "the scenario ran to its end" "Bob"
checks_ran "$tmp/admin.out" $rc_admin "the scenario ran to its end" "Admin"
[ "$(psql_value "SELECT database_lock_user_id FROM zd_info")" = 0 ] || fail "the lock was not given back"
# A check-out outlives its session: Bob's next open takes it back.
[ "$(psql_value "SELECT user_id FROM zd_checkouts")" = "$bob_id" ] || fail "Bob's check-out did not stay for his next session"
[ "$(psql_value "SELECT COUNT(*) FROM zd_users WHERE loggedin <> 0")" = 0 ] || fail "an account is still marked logged on"
for shot in refused lockwindow forcelogoff locked maintenance; do
  [ -s "$shots/twoeditors-$shot.png" ] || fail "no screenshot twoeditors-$shot.png"
done
echo "$check: refusal naming the holder, the lock window with Force logoff, the lock taken and warned of, given back"
exit 0
