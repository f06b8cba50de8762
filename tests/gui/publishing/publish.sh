#!/usr/bin/env bash
# Online publishing through File > Export in the real editor, attended (publish_scenario.cpp
# answers the dialogs with real clicks and keys). The settings file is prepared here; the upload
# of "publish" runs into a throwaway MariaDB server, and its rows are compared with the package
# loaded directly, one connection per batch file; "options" runs on a fixture written by
# options_package.py, which also reads the packages' SQL for the check. usage: publish.sh <scenario program> publish|cancel|options|wrong|slow
check=publish-$2
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
preseed_attended
out=$tmp/package
mkdir -p "$out"
url=
receiver=
state=$tmp/mariadb
server=$(dirname "$0")/../../Shared/database/mariadbserver.sh
cleanup() {
  [ -n "$receiver" ] && kill "$receiver" 2>/dev/null
  [ -f "$state/env" ] && "$server" stop "$state" >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
# The upload of "publish" runs into a throwaway MariaDB server ("pub"), where the package is also
# loaded directly ("direct") for the comparison; without a server the stand-in runs nothing.
sql=(--no-sql)
if [ "$2" = publish ]; then
  "$server" start "$state" >"$tmp/server.out" 2>&1 || fail "$(cat "$tmp/server.out")"
  if [ -f "$state/failed" ]; then
    echo "publish: no MariaDB server, the uploaded rows are not compared: $(cat "$state/failed")"
  else
    . "$state/env"
    client=(mariadb --no-defaults --socket="$MARIADBTEST_SOCKET" -u root)
    "${client[@]}" -e "CREATE DATABASE pub; CREATE DATABASE direct" || fail "no databases"
    sql=(--database pub)
  fi
fi
if [ "$2" = publish ] || [ "$2" = wrong ] || [ "$2" = slow ]; then
  hold=()
  [ "$2" = slow ] && hold=(--hold "$tmp/release")
  # The loopback stand-in of the publishing server; ended by the process id started here.
  python3 "$(dirname "$0")/../../editor/publishing/receiver.py" --state "$state" --port-file "$tmp/port" \
    --log "$tmp/receiver.log" "${sql[@]}" --password pw-typed "${hold[@]}" &
  receiver=$!
  wait_until 100 "the receiver's port" test -s "$tmp/port"
  url=http://127.0.0.1:$(cat "$tmp/port")/publish.php
fi
{
  printf '[Exporters/OnlinePublishing]\n'
  printf 'OutputFolder=%s\nTablePrefix=t_\nPublishURL=%s\nEntryIDBase=10000000\nEntryIDMax=19999999\n' "$out" "$url"
  printf 'OutputDropTables=1\nOutputCreateTables=1\nOutputDeleteEntries=1\nBatchSize=10000000\n'
  # The hook after each finish of an upload: one mark per run.
  printf '[Exporters/OnlinePublishing/Events/OnExport]\nLuaScript=local f = io.open("%s", "a") f:write("ran;") f:close()\n' "$tmp/marker"
} >>"$conf"
if [ "$2" = options ]; then
  python3 "$(dirname "$0")/options_package.py" fixture "$(dirname "$0")/../../../data/samples/sample.xml" \
    "$tmp/fixture.xml" || fail "no options fixture"
  mkdir -p "$tmp/kept"
fi
ZD_PUBLISH_FIXTURE=$tmp/fixture.xml ZD_PUBLISH_KEEP=$tmp/kept ZD_PUBLISH_RUN=$2 ZD_PUBLISH_RELEASE=$tmp/release ZD_PUBLISH_SHOTS=${ZD_SCREENSHOTS:-} timeout -k 10 300 "$1" >"$tmp/out" 2>&1
rc=$?
if [ "$2" = wrong ]; then
  checks_ran "$tmp/out" "$rc" "wrong password done" "wrong"
  grep -q "PUBLISH COMPLETED WITH ERRORS OR WARNINGS" "$log" || fail "wrong: the verdict is not in the log"
  [ "$(grep -c '"event": "post"' "$tmp/receiver.log")" = 1 ] || fail "wrong: files were sent after the refusal"
  [ "$(cat "$tmp/marker" 2>/dev/null)" = "ran;" ] || fail "wrong: the hook ran: $(cat "$tmp/marker" 2>/dev/null)"
  echo "wrong: one file refused, the rest not sent, the hook ran once"
  exit 0
fi
if [ "$2" = slow ]; then
  checks_ran "$tmp/out" "$rc" "slow publish done" "slow"
  grep -q "^zWaitForExistingExportToFinish$" "$log" || fail "slow: the close did not wait"
  posts=$(grep -c '"answer": "success"' "$tmp/receiver.log")
  files=$(ls "$out"/db*_utf8.sql | wc -l)
  [ "$posts" = "$files" ] || fail "slow: $posts of $files files were answered before the program ended"
  [ "$(cat "$tmp/marker" 2>/dev/null)" = "ran;" ] || fail "slow: the hook ran: $(cat "$tmp/marker" 2>/dev/null)"
  echo "slow: the second export refused, the close waited for all $files files, the hook ran once"
  exit 0
fi
if [ "$2" = cancel ]; then
  checks_ran "$tmp/out" "$rc" "cancelled publish done" "cancel"
  exit 0
fi
if [ "$2" = options ]; then
  checks_ran "$tmp/out" "$rc" "options done" "options"
  # The prefix typed before the cancelled dialog is in the configuration file.
  grep -q '^TablePrefix=pub2_' "$conf" || fail "the configuration file lost the typed prefix: $(grep TablePrefix "$conf")"
  echo "options: the configuration file holds the typed prefix"
  # The words only the example sentences hold, looked for in the packages' index rows and full
  # texts by a reading of the SQL of its own: there while the field is ticked, gone once unticked.
  words() { python3 "$(dirname "$0")/options_package.py" words "$tmp/fixture.xml" "$@"; }
  words "$tmp/kept/ticked" t_ present || fail "the ticked sentences are not in the package"
  words "$tmp/kept/unticked" t_ absent || fail "the unticked sentences' words are in the package"
  words "$out" pub2_ present || fail "the package under the typed prefix lacks the sentences"
  exit 0
fi
checks_ran "$tmp/out" "$rc" "publish done" "publish"
# Every batch file reached the stand-in as one archive with the typed password, and the password
# is in none of the settings file and the output folder.
posts=$(grep -c '"answer": "success"' "$tmp/receiver.log")
files=$(ls "$out"/db*_utf8.sql | wc -l)
[ "$posts" = "$files" ] || fail "$posts files answered success for $files batch files"
for z in "$out"/db*_utf8.sql.zip; do
  [ "$(zipinfo -1 "$z")" = commands.sql ] || fail "$z holds $(zipinfo -1 "$z")"
done
logs=$(dirname "$log")
if grep -rq pw-typed "$conf" "$out" "$logs"; then
  fail "the typed password was written: $(grep -rl pw-typed "$conf" "$out" "$logs")"
fi
grep -q "^Upload finished, PUBLISH COMPLETED SUCCESSFULLY" "$log" || fail "the verdict in the title is not in the log"
echo "publish: $posts archives uploaded, one entry each, the password written nowhere"
# The rows the upload left in the database are the rows of the package loaded directly.
if [ ! -f "$state/env" ]; then
  exit 0
fi
for f in "$out"/db*_utf8.sql; do
  "${client[@]}" direct <"$f" >"$tmp/load" 2>&1 || fail "$f did not load: $(cat "$tmp/load")"
done
tables() {
  "${client[@]}" -N -B -e "SELECT table_name FROM information_schema.tables WHERE table_schema = '$1' ORDER BY 1"
}
[ -n "$(tables direct)" ] && [ "$(tables pub)" = "$(tables direct)" ] ||
  fail "the uploaded tables ($(tables pub | tr '\n' ' ')) are not those of the direct load ($(tables direct | tr '\n' ' '))"
rows=0
for t in $(tables direct); do
  "${client[@]}" -N -B direct -e "SELECT * FROM \`$t\`" | LC_ALL=C sort >"$tmp/direct.rows"
  "${client[@]}" -N -B pub -e "SELECT * FROM \`$t\`" | LC_ALL=C sort >"$tmp/pub.rows"
  cmp -s "$tmp/direct.rows" "$tmp/pub.rows" ||
    fail "table $t: the uploaded rows differ from the direct load: $(diff "$tmp/direct.rows" "$tmp/pub.rows" | head -5)"
  rows=$((rows + $(wc -l <"$tmp/direct.rows")))
done
entries=$("${client[@]}" -N -B pub -e "SELECT COUNT(*) FROM t_e")
listed=$("${client[@]}" -N -B pub -e "SELECT COUNT(DISTINCT listnum) FROM t_l")
[ "$entries" -gt 300 ] || fail "$entries entries rows"
[ "$listed" = "$entries" ] || fail "$listed entry-list positions for $entries entries"
echo "publish: the upload left $entries entries, $rows rows in $(tables pub | wc -l) tables, the same as the direct load"
exit 0
