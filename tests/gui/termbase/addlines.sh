#!/usr/bin/env bash
# "Add all lines" of a translation-memory hit into a termbase through the multi-document search
# window (addlines_scenario.cpp): the termbase from csv2tbx with its English made "en-GB", the
# memory from po2tmx with its English made "EN-US"; the chooser of File > Open for Multi-Document
# Smart-Search is answered here by typing the path.
# usage: addlines.sh <zd_termbase_addlines_scenario>
check=termbase-addlines
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
work=$tmp/work
mkdir -p "$work"
for tool in po2tmx csv2tbx; do
  command -v "$tool" >/dev/null || fail "$tool (translate-toolkit) is not installed"
done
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
grep -q 'xml:lang="EN-US"' "$work/memory.tmx" || fail "the memory's English is not EN-US"
ZD_SCENARIO_WORK=$work timeout -k 10 170 "$prog" --nouserinteraction "$work/terms.tbx" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the checks ran to their end" "run"
[ "$answered" -eq 1 ] || fail "$answered file choosers answered, expected 1"
echo "termbase add all lines: the EN-US term filed under en-GB, German added to every entry"
exit 0
