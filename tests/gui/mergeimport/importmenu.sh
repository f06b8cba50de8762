#!/usr/bin/env bash
# File > Import and File > Open through their menu commands in the real editor (the scenario
# program importmenu_scenario.cpp), each file dialog answered here by typing the path the scenario
# asks for into the toolkit's file chooser, as a user would: the native and generic XML importers
# and the CEDICT importer. Then the unattended road: the files imported through their tags on the
# command line, no dialog shown. With "reader" the reader's build of the scenario: it opens the
# CEDICT file and refuses an import into the open document.
# usage: importmenu.sh <scenario program> <data/samples> <zedra or zdreader> [reader]
mode=${4:-editor}
[ "$mode" = reader ] && app=zdReader
check=mergeimport-$mode
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
samples=$2
zedra=$3

work=$tmp/work
mkdir -p "$work"
cp "$samples/sample.zddict" "$work/sample.zddict"
# A native XML file without a structure block: two English entries and one Lorvan entry.
cat >"$work/import.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<zedralexicon><Database><Section Name="English">
<Lemma LemmaSign="zzimported one"><Sense><TE>first</TE></Sense></Lemma>
<Lemma LemmaSign="zzimported two"><Sense><TE>second</TE></Sense></Lemma>
</Section><Section Name="Lorvan"><Lemma LemmaSign="zzlorvan"><Sense><TE>third</TE></Sense></Lemma>
</Section></Database></zedralexicon>
XML
# A gettext catalogue turned into XLIFF by the translation toolkit: the generic import's file.
command -v po2xliff >/dev/null || fail "po2xliff (translate-toolkit) is not installed"
cat >"$work/messages.po" <<'PO'
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: main.c:10
msgid "Open file"
msgstr "Datei öffnen"

#: main.c:12
msgid "Save & quit"
msgstr "Speichern & beenden"

msgid "Dictionary <%s>"
msgstr "Wörterbuch <%s>"
PO
po2xliff -i "$work/messages.po" -o "$work/messages.xlf" >/dev/null 2>&1 || fail "po2xliff failed"
xmllint --noout "$work/messages.xlf" || fail "po2xliff wrote no well-formed XML"
export ZD_XLIFF_ELEMENTS=$(xmllint --xpath 'count(//*)' "$work/messages.xlf")
# A CEDICT-format file: comments, u: syllables, capitals, a line without brackets, an empty gloss
# and no final line break; six entry lines.
printf '%s\n' '# CC-CEDICT' '#! version=1' '' \
  '你好 你好 [ni3 hao3] /hello/hi/' '女 女 [nu:3] /female/woman/' \
  '北京 北京 [Bei3 jing1] /Beijing/' '略 略 [lu:e4] /a//b/' 'nobrackets here' 'justoneword' >"$work/cedict.u8"
printf '%s' '奧 奥 [Ao4] /Austria (abbr.)/' >>"$work/cedict.u8"
iconv -f UTF-8 -t UTF-8 "$work/cedict.u8" >/dev/null || fail "the CEDICT fixture is not UTF-8"
export ZD_CEDICT_ENTRIES=6
# A binary file under the CEDICT extension: the start of the program itself.
head -c 20000 "$zedra" >"$work/binary.u8"
# The screenshot of the generic document goes beside the other window checks' pictures.
export ZD_SHOTS=${ZD_SHOTS:-$(cd "$(dirname "$prog")/.." && pwd)/gui}

ZD_SCENARIO_WORK=$work timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL|ANSWER):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^DONE" "$tmp/out" || fail "the scenario did not run to its end"
# Editor: native Import, Open, native import into the open document, generic import, CEDICT
# import, Open, CEDICT merge, binary merge. Reader: the CEDICT import only.
expected=8
[ "$mode" = reader ] && expected=1
[ "$answered" -eq "$expected" ] || fail "$answered file dialogs answered, expected $expected"
[ "$mode" = reader ] && { echo "import menu (reader): the CEDICT file opened, the import into it refused"; exit 0; }

# Unattended: the importer's tag and the path on the command line, no dialog.
rm -f "$log"
timeout -k 10 90 "$zedra" --nouserinteraction --autoexit "XMLImporter|$work/import.xml" >"$tmp/out2" 2>&1 </dev/null &
pid=$!
wait "$pid" || fail "unattended import: exit status $?"
grep -q -F "Opened: $work/import.xml" "$log" || fail "the unattended import did not open the file"
# The generic importer unattended: no options dialog (it would hold the run until the timeout).
rm -f "$log"
timeout -k 10 90 "$zedra" --nouserinteraction --autoexit "xmlgeneric|$work/messages.xlf" >"$tmp/out3" 2>&1 </dev/null &
pid=$!
wait "$pid" || fail "unattended generic import: exit status $?"
grep -q -F "Opened: $work/messages.xlf" "$log" || fail "the unattended generic import did not open the file"
grep -q "XMLImportGenericOptions" "$log" && fail "the options dialog came up without user interaction"
echo "import menu: File > Import and File > Open answered through their file dialogs ($answered)"
exit 0
