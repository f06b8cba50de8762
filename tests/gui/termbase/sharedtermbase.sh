#!/usr/bin/env bash
# A termbase shared on a database through the real window (sharedtermbase_scenario.cpp): the
# termbase from csv2tbx (English made "en-GB", French) written to an SQLite file or to the run's
# throwaway PostgreSQL server and opened from it as Admin; the set-up button of Dictionary >
# Properties is disabled; a translation-memory hit (po2tmx, a German line) added without the
# document lock is refused and changes nothing, after Dictionary > Lock it reaches every entry;
# a second program reading the database finds German in every entry. The chooser of File > Open
# for Multi-Document Smart-Search is answered here by typing the path.
# usage: sharedtermbase.sh <zd_termbase_shared_scenario> sqlite|postgresql
check=termbase-shared-$2
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 backend=$2
preseed_attended fonts
for tool in po2tmx csv2tbx; do
  command -v "$tool" >/dev/null || fail "$tool (translate-toolkit) is not installed"
done
work=$tmp/work
mkdir -p "$work"
case $backend in
  sqlite) source="$work/terms.sqlite|zd_" ;;
  postgresql)
    . "$(dirname "$(dirname "$0")")/database/pgcheck.sh"
    source="zdpg|zt_" ;;
  *) fail "unknown back end $backend" ;;
esac
printf '"source","target"\n"house","maison"\n"tree","arbre"\n' >"$work/terms.csv"
csv2tbx "$work/terms.csv" "$work/terms.tbx" >/dev/null 2>&1 || fail "csv2tbx failed"
sed -i 's/xml:lang="xx"/xml:lang="fr"/; s/<langSet xml:lang="en">/<langSet xml:lang="en-GB">/' "$work/terms.tbx"
grep -q 'xml:lang="en-GB"' "$work/terms.tbx" || fail "the termbase's English is not en-GB"
cat >"$work/memory.po" <<'PO'
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "green house"
msgstr "Gewächshaus"
PO
po2tmx -l de "$work/memory.po" "$work/memory.tmx" >/dev/null 2>&1 || fail "po2tmx failed"
sed -i 's/<tuv xml:lang="en">/<tuv xml:lang="EN-US">/' "$work/memory.tmx"
ZD_TERMDB_ROLE=edit ZD_TERMDB_SOURCE=$source ZD_SCENARIO_WORK=$work timeout -k 10 200 "$prog" --nouserinteraction \
  "$work/terms.tbx" >"$tmp/edit.out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/edit.out" "$rc" "the checks ran to their end" "edit"
[ "$answered" -eq 1 ] || fail "$answered file choosers answered, expected 1"
ZD_TERMDB_ROLE=read ZD_SCENARIO_WORK=$work timeout -k 10 120 "$prog" --nouserinteraction "Admin:Vortu?odbc|$source" \
  >"$tmp/read.out" 2>&1
checks_ran "$tmp/read.out" $? "the checks ran to their end" "read"
echo "shared termbase ($backend): refused without the lock, German in every entry with it, read back by a second program"
exit 0
