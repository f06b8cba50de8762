#!/usr/bin/env bash
# Statistics links on a PostgreSQL dictionary loaded on demand (statsdb_scenario.cpp): the sample
# written to the run's throwaway server, then opened as Admin; the details link sent while a full
# load runs shows nothing and is logged as a re-entry, a click once the load is done shows it.
# usage: statsdb.sh <scenario program> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=statistics.detailsdb
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
preseed_attended fonts
. "$(dirname "$(dirname "$0")")/database/pgcheck.sh"
work=$tmp/work
mkdir -p "$work"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_STATSDB_ROLE=setup ZD_STATSDB_SOURCE="zdpg|zs_" timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/setup.out" 2>&1
checks_ran "$tmp/setup.out" $? "the database is set up" "setup"
ZD_STATSDB_ROLE=open timeout -k 10 200 "$prog" "Admin:Vortu?odbc|zdpg|zs_" >"$tmp/open.out" 2>&1
checks_ran "$tmp/open.out" $? "the scenario ran to its end" "open"
grep -q "zRequestLoad\[All\] re-entry occurred" "$log" || fail "the log holds no re-entry line"
echo "statistics on a database: a details link during a full load refused as a re-entry, shown after it"
