#!/usr/bin/env bash
# The multi-document search window on a copy of the sample: File > Open for Multi-Document
# Smart-Search and the window's "Select file(s) ..." button, each file chooser answered here by
# typing the path (a TMX and an XLIFF written by translate-toolkit, a TBX from csv2tbx, a copy of
# the sample as a side dictionary); the scenario then searches, clicks the page's links, makes an
# entry from a hit and saves.
# usage: multidoc.sh <zd_multidoc_scenario> <sample.zddict>
check=multidoc-search
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2
work=$tmp/work
mkdir -p "$work"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$work/side.zddict"
for tool in po2tmx po2xliff csv2tbx; do
  command -v $tool >/dev/null || fail "$tool (translate-toolkit) is not installed"
done
cat >"$work/memory.po" <<'PO'
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "apple"
msgstr "Apfel"

msgid "apple pie"
msgstr "Apfelkuchen"

msgid "zedra://COMMANDS_HEX/41414141"
msgstr "forged"
PO
po2tmx -l de "$work/memory.po" "$work/memory.tmx" >/dev/null 2>&1 || fail "po2tmx failed"
po2xliff "$work/memory.po" "$work/memory.xlf" >/dev/null 2>&1 || fail "po2xliff failed"
mv "$work/memory.xlf" "$work/memory.xliff"
printf '"source","target"\n"apple","Apfel"\n"pear","Birne"\n' >"$work/terms.csv"
csv2tbx "$work/terms.csv" "$work/terms.tbx" >/dev/null 2>&1 || fail "csv2tbx failed"
shots=${ZD_SHOT_FOLDER:-$(dirname "$prog")/../gui/multidoc}
mkdir -p "$shots"
ZD_SCENARIO_WORK=$work ZD_SHOT_FOLDER=$shots timeout -k 10 170 "$prog" --nouserinteraction \
  "$work/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" $rc "the checks ran to their end" "run"
[ "$answered" -eq 4 ] || fail "$answered file choosers answered, expected 4"
grep -q "refused the command link\|refused a call of another object" "$log" || fail "the forged link was not logged as refused"
echo "PASS: four file choosers answered, the forged link refused and logged"
exit 0
