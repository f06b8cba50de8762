#!/usr/bin/env bash
# File > Save As > Database (ODBC) as a user does it: the prompt is answered by typing an SQLite
# file and a table prefix, the accounts dialog that follows is closed with Escape, then the file is read back
# with sqlite3. A second run types a prefix
# with a space: the prompt refuses it with a message, which is closed with a key, and nothing is
# written. A third run opens what the first wrote with File > Open > Database (ODBC): the prompt
# is answered the same way, the log-on dialog first with a wrong password (it comes back), then
# with the right one, and both section windows list the entries (screenshot in <shots>); a click
# on an entry's row reads it into the preview, Dictionary > User statistics is stopped by a click
# on its progress dialog's Cancel, and a second load makes every entry equal to the native file's.
# Two more runs open the file with the local cache: the second reads it from the cache file.
# Before all this a user's command-line script gives the native file a document property, which
# the database (a row of its blocks table) and each later open keep.
# The typed keys and the clicks on the filter panel go to a display of this check's own, so that
# checks running beside it on a shared display receive none of them.
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=database
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
shots=${3:-$tmp/shots}
zedra=$4
preseed_attended fonts
# No configured data source: the private odbc.ini is empty.
export ODBCINI=$tmp/odbc.ini
: >"$ODBCINI"
mkdir -p "$tmp/out"
cp "$samples/sample.zddict" "$tmp/sample.zddict"
export ZD_DATABASE_PROPERTY="«ñandú» κόσμος שָׁלוֹם"
cat >"$tmp/property.lua" <<LUA
function main()
  g_pDoc:GetProperties():SetString("Format", "Note", "$ZD_DATABASE_PROPERTY")
  assert(zFrameWindow():Save(), "the save failed")
end
LUA
timeout -k 10 120 "$zedra" --nouserinteraction --autoexit --runluascript "$tmp/property.lua" "$tmp/sample.zddict" \
  >"$tmp/property.out" 2>&1 || { cat "$tmp/property.out" >&2; fail "the property script's run failed"; }
grep -q -F "Lua error" "$log" && fail "the property script failed"

. "$(dirname "$0")/dbprompt.sh"

file="$tmp/out/sample dict.sqlite"
run "$file" "zd_" saved
checks_ran "$tmp/prog.out" $rc "the first account is logged on" "save as"
entries=$(sed -n 's/^NOTE: entries //p' "$tmp/prog.out")
q() { sqlite3 -batch -noheader "$file" "$1"; }
[ "$(q 'SELECT COUNT(*) FROM zd_entries')" = "$entries" ] || fail "zd_entries does not hold the $entries entries"
[ "$(q 'SELECT COUNT(*) FROM sqlite_master WHERE type = '"'table'"' AND name LIKE '"'zd%'"'')" = 27 ] ||
  fail "the file does not hold the 27 tables"
[ "$(q 'SELECT name FROM zd_users')" = Admin ] || fail "the first account is not in zd_users"
grep -q '^\$pbkdf2-sha256\$' <<<"$(q 'SELECT pass FROM zd_users')" || fail "zd_users holds no password hash"
[ "$(q 'SELECT COUNT(*) FROM zd_tree')" -gt "$entries" ] || fail "zd_tree holds no entry trees"
[ "$(q 'SELECT COUNT(*) FROM zd_document')" = 1 ] || fail "zd_document does not hold one row"
grep -q "Vortu" "$log" && fail "the first account's password was logged"
# The property set is the row of the blocks table under its own GUID, the text in hexadecimal.
props=$(q "SELECT data FROM zd_blocks WHERE guid = '{4457CB35-12D0-40E0-BF0E-5F4545108256}' ORDER BY number")
printf '%s' "$props" | xxd -r -p | grep -F "value=\"$ZD_DATABASE_PROPERTY\"" >/dev/null ||
  fail "zd_blocks holds no document properties with the script's value"

run "$tmp/out/refused.sqlite" "zd x" refused
checks_ran "$tmp/prog.out" $rc "the native file stays current" "refused prefix"

export ZD_DATABASE_ENTRIES=$entries ZD_DATABASE_NATIVE=$tmp/sample.zddict
run "$file" "zd_" opened
checks_ran "$tmp/prog.out" $rc "the screenshot was taken" "open"
[ -s "$shots/database-opened.png" ] || fail "no screenshot of the opened database"
checks_ran "$tmp/prog.out" $rc "the preview shows the entry's content" "entry"
[ -s "$shots/database-entry.png" ] || fail "no screenshot of the opened entry"
checks_ran "$tmp/prog.out" $rc "every entry read from the database equals the native file's" "load all"
[ -s "$shots/database-progress.png" ] || fail "no screenshot of the load's progress"
[ -s "$shots/database-cancelled.png" ] || fail "no screenshot after the Cancel"
[ "$(q 'SELECT loggedin FROM zd_users')" = 0 ] || fail "the logged-in mark stayed after the program ended"
grep -q "not-the-password\|Vortu" "$log" && fail "a typed password was logged"

# File > Open > Database (ODBC) with local cache, twice: the first reads the database and writes
# the cache file, the second reads the document from that file (the log says so).
export ZD_DATABASE_FROMCACHE=0
run "$file" "zd_" cached
checks_ran "$tmp/prog.out" $rc "the cached open's screenshot was taken" "first cached open"
cachefile=$(find "$XDG_CACHE_HOME" -path '*ODBCCache__*' -type f -name zd_ | head -n 1)
[ -n "$cachefile" ] || fail "no cache file under $XDG_CACHE_HOME"
# The processes that have the cache file open, with their command lines. One find reads every
# descriptor's target (a readlink per descriptor took seconds on a machine running many programs).
holders() {
  local proc
  find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -type l -printf '%h\t%l\n' 2>/dev/null |
    CACHEFILE=$cachefile awk -F '\t' '$2 == ENVIRON["CACHEFILE"] { print $1 }' | sort -u |
    while IFS= read -r proc; do
      echo "${proc%/fd}: $(tr '\0' ' ' <"${proc%/fd}/cmdline" 2>/dev/null)"
    done
}
# Programs the editor started (the web views' helpers) must not keep the file once it has ended:
# they would hold its lock, and the next open would find the cache in use.
left=$(holders)
[ -z "$left" ] || fail "processes still have the cache file open after the program ended: $left"
# h5ls takes the HDF5 library's lock on the file. It is tried again for a few seconds before the
# check fails, with what holds the file printed each time.
read_ok=0
for attempt in $(seq 1 10); do
  if timeout -k 10 60 h5ls -r "$cachefile" >"$tmp/h5ls.txt" 2>"$tmp/h5ls.err"; then
    read_ok=1
    break
  fi
  echo "NOTE: h5ls attempt $attempt: $(cat "$tmp/h5ls.err"); holders: $(holders | tr '\n' ';')" >&2
  sleep 0.5
done
[ "$read_ok" = 1 ] || fail "h5ls could not read the cache file"
# The index of the loaded entries: a count (4 bytes) and a row per entry.
indexed=$(awk '$1 == "/Cached/Index" { gsub(/[{}]/, "", $3); print $3 }' "$tmp/h5ls.txt")
[ "${indexed:-0}" -gt 4 ] || fail "the cache file holds no loaded entry"
grep -q "^/OPENCACHE" "$tmp/h5ls.txt" && fail "the cache file is still marked in use after the program ended"
export ZD_DATABASE_FROMCACHE=1
lines=$(wc -l <"$log")
run "$file" "zd_" cached
checks_ran "$tmp/prog.out" $rc "the cached open's screenshot was taken" "second cached open"
tail -n +"$((lines + 1))" "$log" | grep "loaded and [0-9]* not loaded entries read from the cache" >/dev/null ||
  fail "the log does not say the second open read the cache"
[ -s "$shots/database-cached-second.png" ] || fail "no screenshot of the open from the cache"
exit 0
