#!/usr/bin/env bash
# A command-line script restructures the sample and saves: every sense gets a group of its own, the
# examples move up beside their sense, every translation equivalent becomes a gloss. Calls that are
# refused before it (an unknown name, a replacement that would drop values) leave the document
# clean. The saved file, reopened and exported to native XML, equals the export of the untouched
# sample transformed by xsltproc with the tests' stylesheets; xmllint reads the new declarations. In
# the reader the same script is refused and the file stays byte for byte the same.
# usage: restructurecli.sh <zedra|zdreader> <sample.zddict> <folder of the stylesheets>
check=scriptstructure.restructurecli
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "$0")/../checkenv.sh"
prog=$1 xslt=$3
cp "$2" "$tmp/sample.zddict" || fail "no sample dictionary at $2"
cp "$2" "$tmp/original.zddict"
result=$tmp/result.txt
cat >"$tmp/restructure.lua" <<LUA
function main()
  local out = assert(io.open("$result", "w"))
  local function say(k, v) out:write(k, "=", tostring(v), "\n") out:flush() end
  say("unknown", zInsertParentBetweenEach(g_pDoc, "Lemma", "SenseGroup", "NoSuchType"))
  say("dirty after unknown", g_pDoc:IsDirty())
  local ok, err = pcall(zReplaceElementInPlace, g_pDoc, "Sense", "Meaning")
  say("loses refused", not ok)
  say("loses text", err)
  say("dirty after loses", g_pDoc:IsDirty())
  say("Meaning made", g_pDoc:GetDTD():FindElementByName("Meaning") ~= nil)
  say("each", zInsertParentBetweenEach(g_pDoc, "Lemma", "SenseGroup", "Sense"))
  say("moved", zMoveAllToGrandparent(g_pDoc, "Sense", "Example"))
  say("replaced", zReplaceElementInPlace(g_pDoc, "TE", "Gloss"))
  say("dirty after restructuring", g_pDoc:IsDirty())
  out:close()
  assert(zFrameWindow():Save(), "Save")
end
LUA
cat >"$tmp/export.lua" <<LUA
function main()
  zFrameWindow():DoExportByIOName("XML (Zedra XML)")
end
LUA
# export <file> <copy>: exports the file to native XML unattended (the export goes to its default
# file, which the log names) and copies the export to <copy>.
export_to() {
  timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/export.lua" "$1" \
    >"$tmp/export.out" 2>&1 || { cat "$tmp/export.out" >&2; fail "$1 could not be exported"; }
  local written
  written=$(sed -n 's/.*Export written: //p' "$log" | tail -n 1)
  [ -n "$written" ] && [ -s "$written" ] || fail "no exported file for $1"
  mv "$written" "$2"
}
if [ "$app" = Zedra ]; then
  export_to "$tmp/original.zddict" "$tmp/before.xml"
  cmp -s "$tmp/original.zddict" "$2" || fail "exporting changed the file"
fi
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/restructure.lua" "$tmp/sample.zddict" \
  >"$tmp/out" 2>&1
rc=$?
if [ "$app" = zdReader ]; then
  grep -q -F "this program changes no document" "$log" || { cat "$tmp/out" >&2; fail "the reader did not refuse the change"; }
  cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
  exit 0
fi
[ "$rc" -eq 0 ] || { cat "$tmp/out" "$result" >&2; fail "exit status $rc"; }
grep -q "Lua error" "$log" && { cat "$result" >&2; fail "the script failed"; }
said() { sed -n "s/^$1=//p" "$result"; }
[ "$(said unknown)" = -1 ] || fail "an unknown element type gave \"$(said unknown)\", not -1"
[ "$(said 'dirty after unknown')" = false ] || fail "a call with an unknown name left the document dirty"
[ "$(said 'loses refused')" = true ] || fail "a replacement dropping the senses' values was not refused"
grep -q '^loses text=.*holds a value of .*nothing was changed' "$result" ||
  fail "the refusal does not say which value it would drop: $(said 'loses text')"
grep -q '^loses text=\([^ ]*:[0-9]*: \)\?zReplaceElementInPlace: ' "$result" ||
  fail "the refusal caught by pcall does not name zReplaceElementInPlace: $(said 'loses text')"
[ "$(said 'dirty after loses')" = false ] || fail "the refused replacement left the document dirty"
[ "$(said 'Meaning made')" = false ] || fail "the refused replacement added its element type"
[ "$(said 'dirty after restructuring')" = true ] || fail "the restructured document is not dirty"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" && fail "the file was not saved"
export_to "$tmp/sample.zddict" "$tmp/after.xml"
count() { xmllint --xpath "count($2)" "$1" 2>/dev/null; }
senses=$(count "$tmp/before.xml" "//Lemma/Sense")
examples=$(count "$tmp/before.xml" "//Sense/Example")
tes=$(count "$tmp/before.xml" "//TE")
[ "$senses" -gt 0 ] && [ "$examples" -gt 0 ] && [ "$tes" -gt 0 ] || fail "the sample has no senses, examples or equivalents"
[ "$(said each)" = "$senses" ] || fail "zInsertParentBetweenEach gave $(said each) for $senses senses"
[ "$(said moved)" = "$examples" ] || fail "zMoveAllToGrandparent gave $(said moved) for $examples examples"
[ "$(said replaced)" = "$tes" ] || fail "zReplaceElementInPlace gave $(said replaced) for $tes equivalents"
[ "$(count "$tmp/after.xml" "//Lemma/SenseGroup/Sense")" = "$senses" ] || fail "not every sense is in a group"
[ "$(count "$tmp/after.xml" "//SenseGroup[count(Sense) != 1]")" = 0 ] || fail "a group does not hold one sense"
[ "$(count "$tmp/after.xml" "//dtd//elementtype[@name='SenseGroup']")" = 1 ] || fail "no SenseGroup element type declared"
[ "$(count "$tmp/after.xml" "//dtd//elementtype[@name='Lemma']/childtype[@name='SenseGroup']")" = 1 ] ||
  fail "Lemma does not declare SenseGroup as a child"
[ "$(count "$tmp/after.xml" "//dtd//elementtype[@name='SenseGroup']/childtype[@name='Example']")" = 1 ] ||
  fail "SenseGroup does not declare Example as a child"
[ "$(count "$tmp/after.xml" "//dtd//elementtype[@name='Meaning']")" = 0 ] || fail "the refused element type was saved"
# The independent reading: the same three changes made by xsltproc on the untouched export.
xsltproc --nodtdattr "$xslt/insertparentbetweeneach.xsl" "$tmp/before.xml" |
  xsltproc --nodtdattr "$xslt/movealltograndparent.xsl" - |
  xsltproc --nodtdattr "$xslt/replaceelementinplace.xsl" - |
  xsltproc --nodtdattr "$xslt/mask.xsl" - >"$tmp/expected.xml" || fail "xsltproc failed on the export before"
xsltproc --nodtdattr "$xslt/mask.xsl" "$tmp/after.xml" >"$tmp/actual.xml" || fail "xsltproc failed on the export after"
[ "$(count "$tmp/actual.xml" "//Lemma")" = "$(count "$tmp/before.xml" "//Lemma")" ] || fail "entries were lost"
if ! cmp -s "$tmp/expected.xml" "$tmp/actual.xml"; then
  diff <(sed 's/<Lemma /\n<Lemma /g' "$tmp/expected.xml") <(sed 's/<Lemma /\n<Lemma /g' "$tmp/actual.xml") | head -n 20 >&2
  fail "the reopened file differs from the export transformed by xsltproc"
fi
exit 0
