#!/usr/bin/env bash
# The section editor in the real editor (sections_scenario.cpp) on a copy of the sample; the
# saved file, read fresh and written as native XML by the scenario, is read here by xmllint.
# usage: sections.sh <scenario program> <sample.zddict> <screenshot folder>
check=sections
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
command -v xmllint >/dev/null && command -v sqlite3 >/dev/null || fail "xmllint or sqlite3 is not installed (scripts/install-deps)"
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SECTIONS_SHOTS="$shots" ZD_SECTIONS_FILE="$work/sample.zddict" ZD_SECTIONS_XML="$work/saved.xml" ZD_SECTIONS_DB="$work/sections.sqlite" timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1
rc=$?
checks_ran "$tmp/out" "$rc" "section editor run complete" "section editor"
[ -s "$shots/sections-editor.png" ] || fail "no screenshot sections-editor.png"
# The sections as the saved file holds them, read by xmllint: the moved section first with its
# typed name and code and its entries, the added and deleted section gone.
xml=$work/saved.xml
[ -s "$xml" ] || fail "the saved file was not written as native XML"
x() { xmllint --xpath "$1" "$xml" 2>/dev/null || fail "xmllint could not read $1"; }
entries() { sqlite3 -batch -noheader "$sample" "SELECT count(*) FROM entries WHERE section = $1"; }
[ "$(x 'count(/zedralexicon/Database/Section)')" = 2 ] || fail "the saved file does not hold two sections"
[ "$(x 'string(/zedralexicon/Database/Section[1]/@Name)')" = "Lorvan edited" ] || fail "the first saved section is not the renamed one"
[ "$(x 'string(/zedralexicon/Database/Section[1]/@xml:lang)')" = lv-x ] || fail "the first saved section lacks the typed code"
[ "$(x 'string(/zedralexicon/Database/Section[2]/@Name)')" = English ] || fail "the second saved section is not English"
[ "$(x 'string(/zedralexicon/Database/Section[2]/@xml:lang)')" = en ] || fail "English lost its code"
[ "$(x 'count(/zedralexicon/Database/Section[1]/Lemma)')" = "$(entries 1)" ] || fail "the moved section's entries did not move with it"
[ "$(x 'count(/zedralexicon/Database/Section[2]/Lemma)')" = "$(entries 0)" ] || fail "English's entries are not all there"
[ "$(x 'count(//Section[@Name="Brenish"])')" = 0 ] || fail "the deleted section is in the saved file"
for shot in privilege-tool privilege-editor database-tool database-editor; do
  [ -s "$shots/sections-$shot.png" ] || fail "no screenshot sections-$shot.png"
done
echo "section editor: rows, tab selection, move, rename, add (No, Yes), delete, the saved sections read by xmllint, reopen; refused: one section, no structure right, a database document"
