#!/usr/bin/env bash
# The F5 panel's typed-script node action on the sample shared on an SQLite file through ODBC
# (nodeaction_shared_scenario.cpp): Bob's editor holds one entry checked out while Admin's runs
# the action; the other entries change, the message names Bob's, and after File > Save sqlite3
# finds that entry's rows as they were and the others' examples changed; opened again, the
# document shows the same.
# usage: nodeaction-shared.sh <zd_scriptshared_scenario> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=gui.scripts.nodeaction-shared
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
command -v sqlite3 >/dev/null || fail "sqlite3 is not installed (scripts/install-deps)"
preseed_attended fonts
work=$tmp/work
mkdir -p "$work"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
db=$work/shared.sqlite
export ZD_SHARED_WORK=$work ZD_SHARED_SOURCE="$db|zd_"
source="odbc|$db|zd_"
q() { sqlite3 -batch -noheader "$db" ".timeout 5000" "$1"; }

ZD_SHARED_ROLE=setup timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/setup.out" 2>&1
checks_ran "$tmp/setup.out" $? "the dictionary is written to the database" "setup"

bob=""
stop() {
  failure_shot
  [ -n "$bob" ] && kill -KILL "$bob" 2>/dev/null
  cat "$tmp/bob.out" >&2 2>/dev/null
  fail "$@"
}
ZD_SHARED_ROLE=bob timeout -k 10 300 "$prog" "Bob:secret?$source" >"$tmp/bob.out" 2>&1 &
bob=$!
# Bob's editor holds the entry, or ended without.
bob_settled() { grep -q "^bob: holds" "$tmp/bob.out" 2>/dev/null || ! kill -0 "$bob" 2>/dev/null; }
wait_until 1500 "Bob's editor to check an entry out" bob_settled
held=$(sed -n 's/^bob: holds //p' "$tmp/bob.out")
[ -n "$held" ] || stop "Bob's editor did not check an entry out"
[ "$(q "SELECT COUNT(*) FROM zd_checkouts WHERE node_id = $held")" = 1 ] || stop "the checkouts table does not hold entry $held"
rows() { q "SELECT * FROM zd_entries WHERE node_id = $1; SELECT * FROM zd_tree WHERE entry_id = $1 ORDER BY 1;"; }
before=$(rows "$held")
[ -n "$before" ] || stop "no rows of entry $held"

ZD_SHARED_ROLE=admin ZD_SHARED_HELD=$held timeout -k 10 200 "$prog" "Admin:Vortu?$source" >"$tmp/admin.out" 2>&1
rc=$?
touch "$work/done"
wait "$bob"
rc_bob=$?
bob=""
checks_ran "$tmp/admin.out" $rc "the scenario ran to its end" "Admin"
checks_ran "$tmp/bob.out" $rc_bob "the scenario ran to its end" "Bob"
[ "$(rows "$held")" = "$before" ] || fail "entry $held, which Bob held checked out, changed in the database"
[ "$(q "SELECT COUNT(*) FROM zd_tree WHERE entry_id <> $held AND CAST(data AS TEXT) LIKE '% (checked)%'")" -gt 0 ] ||
  fail "no other entry's examples changed in the database"

ZD_SHARED_ROLE=reopened ZD_SHARED_HELD=$held timeout -k 10 150 "$prog" "Admin:Vortu?$source" >"$tmp/reopened.out" 2>&1
checks_ran "$tmp/reopened.out" $? "the scenario ran to its end" "reopened"
echo "$check: the other entries changed and saved, the one Bob held named and unchanged in the database"
exit 0
