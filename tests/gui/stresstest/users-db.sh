#!/usr/bin/env bash
# The stress tester's user-account and check-out actions on a multi-user database: the fixture
# dictionary written to the run's throwaway PostgreSQL server with the accounts Admin and Bob
# (twoeditors_scenario.cpp, "setup"), a second editor logged on as Bob holding the first entry
# checked out ("bob"), and a run logged on as Admin that opens the database as it is, with the
# users family and the entry edits only (the first entries selected too, so that edits reach Bob's
# and are refused). The run ends clean, its privilege toggles reach the
# database, its restore check compared checked-out entries, and Bob's entry is unchanged.
# usage: users-db.sh <zedra> <twoeditors scenario> <Monkey.txt> <zd_make_samples> <seed> <actions>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=stresstest-users-db
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 two=$2 config=$3 samples=$4 seed=$5 actions=$6
preseed_attended fonts
. "$(dirname "$0")/../database/pgcheck.sh"
. "$(dirname "$0")/families.sh"
bob=""
pg_kill_pids() { echo "$bob"; }
psql_value() {
  timeout -k 10 30 psql -X -A -t -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres -c "$1"
}
work=$tmp/work
mkdir -p "$work"
"$samples" --fixture 300 "$tmp/fixture" >/dev/null || fail "the fixture dictionary could not be written"
export ZD_TWO_WORK=$work ZD_TWO_SOURCE="zdpg|zd_"
ZD_TWO_ROLE=setup timeout -k 10 120 "$two" --nouserinteraction "$tmp/fixture.zddict" >"$tmp/setup.out" 2>&1
checks_ran "$tmp/setup.out" $? "the database is set up" "setup"

ZD_TWO_ROLE=bob timeout -k 10 300 "$two" "Bob:secret?odbc|zdpg|zd_" >"$tmp/bob.out" 2>&1 &
bob=$!
bob_holds() { grep -q "^bob: holds" "$tmp/bob.out" 2>/dev/null || ! kill -0 "$bob" 2>/dev/null; }
wait_until 1500 "Bob's editor to hold an entry" bob_holds
grep -q "^bob: holds" "$tmp/bob.out" || { cat "$tmp/bob.out" >&2; fail "Bob does not hold an entry"; }
held=$(psql_value "SELECT node_id FROM zd_checkouts")
[ -n "$held" ] || fail "the checkouts table holds no entry"
entry_rows() {
  psql_value "SELECT * FROM zd_entries WHERE node_id = $held"
  psql_value "SELECT * FROM zd_tree WHERE entry_id = '$held' ORDER BY 1"
}
before=$(entry_rows)
[ -n "$before" ] || fail "no stored rows of entry $held"

cp "$config" "$tmp/Monkey.txt"
family_keep_only users >>"$tmp/Monkey.txt"
printf 'datasource=odbc|zdpg|zd_\nuser=Admin\npass=Vortu\n' >>"$tmp/Monkey.txt"
timeout -k 10 240 "$prog" --stressteststart 73519 --stresstestconfig "$tmp/Monkey.txt" \
  --stresstestseed "$seed" --stresstestactions "$actions" --stresstestthreads 1 >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
[ -n "${ZD_KEEP_LOG:-}" ] && cp "$log" "$ZD_KEEP_LOG"
report=$(find "$tmp" -name StressTestReport.txt | head -n 1)
if [ "$rc" -ne 0 ]; then
  [ -n "$report" ] && cat "$report" >&2
  fail "exit status $rc; seed $seed"
fi
grep -q "^STRESSTEST PASSED: $actions actions, seed $seed" "$tmp/out" || fail "the run did not report its end"
sed -n '/^Actions per family:/,/^$/p' "$report" >&2
grep -q ' never drawn$' "$report" && fail "an enabled family of actions was never drawn"
grep -q 'MONKEY:OPEN odbc|zdpg|zd_' "$log" || fail "the run did not open the database itself"
grep -q 'Vortu' "$log" "$report" && fail "the account's password reached the log or the report"
family_checks users "$(dirname "$report")" || fail "the users family did not show its effect"
grep -q 'is checked out by Bob' "$log" || fail "no edit of the run reached the entry Bob holds"
[ "$(entry_rows)" = "$before" ] || fail "entry $held, which Bob holds checked out, changed in the database"
# The last toggle of privilege 400 is what the database holds (its list of denied privileges).
last=$(grep -o 'MONKEY_USERS: user [0-9]* \[[^]]*\] privilege 400 o[nf]*' "$log" | tail -n 1)
[ -n "$last" ] || fail "no privilege 400 was toggled"
name=$(echo "$last" | sed 's/.*\[\(.*\)\].*/\1/')
denied=$(psql_value "SELECT permissions FROM zd_users WHERE name = '$name'")
case "$last" in
*off) grep -q ',400,' <<<",$denied," || fail "$name's privilege 400 was taken away but the database grants it ($denied)" ;;
*) grep -q ',400,' <<<",$denied," && fail "$name's privilege 400 was given but the database denies it ($denied)" ;;
esac
kill "$bob" 2>/dev/null
echo "PASS: $actions actions with seed $seed on the database; $last, saved; entry $held held by Bob unchanged"
exit 0
