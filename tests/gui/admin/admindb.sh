#!/usr/bin/env bash
# Tools > Administration on a PostgreSQL dictionary damaged with psql (admindb_scenario.cpp), on the
# run's own throwaway server: the sample is written there with the account Admin (by the setup run
# of the two-editors check), then psql gives a TE the ID of another entry's sense, numbers a lone
# entry 1 and points a cross-reference at an entry that is not there. The editor analyses, repairs
# under the maintenance lock, analyses again (0) and saves; psql then finds the damage gone and the
# lock given back. Screenshots in <shots>.
# usage: admindb.sh <scenario program> <setup program> <sample.zddict> <screenshot folder>
check=admin.database
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 setup=$2 sample=$3 shots=$4
preseed_attended fonts
. "$(dirname "$0")/../database/pgcheck.sh"
q() {
  timeout -k 10 30 psql -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres -c "$1" ||
    fail "psql: $1"
}
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
rm -f "$shots"/admindb-*.png
ZD_TWO_ROLE=setup ZD_TWO_WORK=$work ZD_TWO_SOURCE="zdpg|zd_" timeout -k 10 120 "$setup" --nouserinteraction \
  "$work/sample.zddict" >"$tmp/setup.out" 2>&1
rc=$?
checks_ran "$tmp/setup.out" $rc "the database is set up" "setup"

# A TE of entry A takes the ID of a sense of another entry (its rows and its children's follow).
read -r A O <<<"$(q "SELECT entry_id || ' ' || data FROM zd_tree WHERE sortorder < 0 AND type_id = 8 ORDER BY node_id LIMIT 1")"
S=$(q "SELECT data FROM zd_tree WHERE sortorder < 0 AND type_id = 5 AND entry_id <> '$A' ORDER BY node_id DESC LIMIT 1")
[ -n "$A" ] && [ -n "$O" ] && [ -n "$S" ] || fail "no TE and sense rows to damage"
q "UPDATE zd_tree SET node_id = $S WHERE node_id = $O AND entry_id = '$A'" >/dev/null
q "UPDATE zd_tree SET data = '$S' WHERE data = '$O' AND sortorder < 0 AND entry_id = '$A'" >/dev/null
twice() {
  q "SELECT COUNT(*) FROM (SELECT data FROM zd_tree WHERE sortorder < 0 AND type_id NOT IN (13, 14, 15)
     GROUP BY data HAVING COUNT(*) > 1) AS twice"
}
[ "$(twice)" = 1 ] || fail "the damage did not give two nodes one ID ($A $O $S)"
# A lone entry numbered 1.
L=$(q "SELECT node_id FROM zd_entries e WHERE deleted = 0 AND number = 0 AND node_id::text <> '$A' AND NOT EXISTS
       (SELECT 1 FROM zd_entries f WHERE f.name = e.name AND f.section_id = e.section_id AND f.node_id <> e.node_id)
       ORDER BY node_id LIMIT 1")
[ -n "$L" ] || fail "no lone entry to number"
q "UPDATE zd_entries SET number = 1 WHERE node_id = $L" >/dev/null
q "DELETE FROM zd_tree WHERE node_id = $L AND sortorder = 0 AND type_id = 6" >/dev/null
q "INSERT INTO zd_tree (node_id, entry_id, type_id, data, sortorder) VALUES ($L, '$L', 6, '1', 0)" >/dev/null
# A cross-reference to an entry that is not there.
R=$(q "UPDATE zd_tree SET data = '800001' WHERE ctid = (SELECT ctid FROM zd_tree WHERE sortorder > 0 AND type_id <> -1
       AND entry_id NOT IN ('$A', '$L') ORDER BY node_id LIMIT 1) RETURNING entry_id")
[ -n "$R" ] || fail "no cross-reference row to damage"

ZD_ADMIN_SHOTS=$shots timeout -k 10 240 "$prog" "Admin:Vortu?odbc|zdpg|zd_" >"$tmp/out" 2>&1
rc=$?
checks_ran "$tmp/out" $rc "the scenario ran to its end" "administration on the database"
grep -q "<ReqDocLock>" "$log" || fail "Repair did not ask for the maintenance lock"
grep -q "<ReqDocUnlock>" "$log" || fail "Repair did not give the maintenance lock back"
[ "$(q "SELECT database_lock_user_id FROM zd_info")" = 0 ] || fail "the lock was not given back in the database"
[ "$(twice)" = 0 ] || fail "the database still holds a node ID twice"
[ "$(q "SELECT number FROM zd_entries WHERE node_id = $L")" = 0 ] || fail "the lone entry is still numbered"
[ "$(q "SELECT COUNT(*) FROM zd_tree WHERE sortorder > 0 AND data = '800001'")" = 0 ] || fail "the broken reference is still stored"
for shot in analysis repaired; do
  [ -s "$shots/admindb-$shot.png" ] || fail "no screenshot admindb-$shot.png"
done
echo "$check: damage made with psql found, repaired under the lock, 0 errors after, the repair saved"
exit 0
