#!/usr/bin/env bash
# A PostgreSQL-held dictionary in the real editor, on the run's own throwaway server: the sample
# is written to the database (the accounts Admin and Bob), then File > Open > Database (ODBC) is
# answered by typed keys (data source "zdpg", the log-on first with a wrong password). Both
# section windows list the entries; a click on the row of an entry not read yet brings its tree
# into the preview; Dictionary > User statistics is stopped by a click on its progress dialog's
# Cancel with no batch applied after it; a second load makes every entry equal to the native
# file's. Before that, File > Save As > Database (ODBC) of the native file into a data source whose
# database asks for credentials is cancelled there: nothing is said, written or changed.
# Screenshots in <shots>.
# usage: entries-postgresql.sh <database scenario program> <twoeditors scenario program (setup)>
#        <sample.zddict> <shot folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=database.postgresql
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 setup=$2 sample=$3 shots=$4
preseed_attended fonts
. "$(dirname "$0")/pgcheck.sh"
pid=""
pg_kill_pids() { echo "$pid"; }
q() {
  timeout -k 10 30 psql -X -q -A -t -h 127.0.0.1 -p "$PGTEST_PORT" -U postgres -d postgres -c "$1"
}
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/sample.zddict"
rm -f "$shots"/database-opened.png "$shots"/database-entry.png "$shots"/database-progress.png \
  "$shots"/database-cancelled.png
ZD_TWO_ROLE=setup ZD_TWO_WORK=$work ZD_TWO_SOURCE="zdpg|zd_" timeout -k 10 120 "$setup" --nouserinteraction \
  "$work/sample.zddict" >"$tmp/setup.out" 2>&1
rc=$?
checks_ran "$tmp/setup.out" $rc "the database is set up" "setup"
entries=$(q "SELECT COUNT(*) FROM zd_entries WHERE deleted = 0")
[ "${entries:-0}" -gt 0 ] || fail "the database holds no entries"

. "$(dirname "$0")/dbprompt.sh"

# Save As into a data source whose database user does not exist: the database asks for its user
# name and password, Cancel is clicked there, and the Save As ends without a word, writing nothing.
cat >>"$ODBCINI" <<INI

[zdpgnobody]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$PGTEST_PORT
Database=postgres
Username=nobody_here
INI
run zdpgnobody "zdc_" cancelled
checks_ran "$tmp/prog.out" $rc "the document is not marked changed" "cancelled save as"
[ "$(q "SELECT COUNT(*) FROM pg_tables WHERE tablename LIKE 'zdc\_%'")" = 0 ] || fail "the cancelled Save As wrote tables"

export ZD_DATABASE_ENTRIES=$entries ZD_DATABASE_NATIVE=$tmp/sample.zddict
run zdpg "zd_" opened
checks_ran "$tmp/prog.out" $rc "the screenshot was taken" "open"
checks_ran "$tmp/prog.out" $rc "the preview shows the entry's content" "entry"
checks_ran "$tmp/prog.out" $rc "no batch was applied after the click on Cancel" "cancel"
checks_ran "$tmp/prog.out" $rc "every entry read from the database equals the native file's" "load all"
for shot in opened entry progress cancelled; do
  [ -s "$shots/database-$shot.png" ] || fail "no screenshot database-$shot.png"
done
[ "$(q "SELECT COUNT(*) FROM zd_users WHERE loggedin <> 0")" = 0 ] || fail "an account is still marked logged on"
grep -q "not-the-password\|Vortu" "$log" && fail "a typed password was logged"
echo "$check: an entry read on its click into the preview, the load cancelled by a click, the rest equal to the native file"
exit 0
