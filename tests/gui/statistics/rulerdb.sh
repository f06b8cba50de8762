#!/usr/bin/env bash
# The ruler tool on a PostgreSQL dictionary without the document lock (rulerdb_scenario.cpp): the
# sample written to the run's throwaway server, then opened as Admin; the Configure tab is
# read-only and the stored blocks are the same before and after; then the lock taken and given
# back through Dictionary > Lock while the tool is open.
# usage: rulerdb.sh <scenario program> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=statistics.rulerdb
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
preseed_attended fonts
. "$(dirname "$(dirname "$0")")/database/pgcheck.sh"
psql_value() {
  timeout -k 10 30 psql -X -A -t -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres -c "$1"
}
work=$tmp/work
mkdir -p "$work"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_RULER_ROLE=setup ZD_RULER_SOURCE="zdpg|zr_" timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/setup.out" 2>&1
checks_ran "$tmp/setup.out" $? "the database is set up" "setup"
blocks="SELECT count(*) || ':' || coalesce(md5(string_agg(b::text, ',' ORDER BY b::text)), '') FROM zr_blocks b"
before=$(psql_value "$blocks")
[ -n "$before" ] || fail "the blocks table cannot be read"
ZD_RULER_ROLE=open timeout -k 10 150 "$prog" "Admin:Vortu?odbc|zdpg|zr_" >"$tmp/open.out" 2>&1
checks_ran "$tmp/open.out" $? "the scenario ran to its end" "open"
after=$(psql_value "$blocks")
[ "$before" = "$after" ] || fail "the stored blocks changed: $before, then $after"
ZD_RULER_ROLE=unlock timeout -k 10 150 "$prog" "Admin:Vortu?odbc|zdpg|zr_" >"$tmp/unlock.out" 2>&1
checks_ran "$tmp/unlock.out" $? "the scenario ran to its end" "unlock"
unlocked=$(psql_value "$blocks")
[ "$after" = "$unlocked" ] || fail "the stored blocks changed after the lock was given back: $after, then $unlocked"
echo "ruler tool: read-only without the document lock and once it is given back, the stored blocks unchanged ($unlocked)"
