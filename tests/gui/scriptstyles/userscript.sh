#!/usr/bin/env bash
# A user's script run through Tools > Lua (userscript_scenario.cpp) changes the headword style's
# font size and colour and moves the examples before the translations in the senses' output order;
# the first start runs it and saves, the second reopens the saved file and exports the native XML,
# whose style and order blocks are read here with xmllint.
# usage: userscript.sh <zd_userscript_scenario> <sample.zddict> <screenshot folder>
check=gui.scriptstyles.userscript
. "$(dirname "$0")/../tools/toolcheck.sh"
cat >"$work/headword.lua" <<'LUA'
function main()
  local set = g_pDoc:GetCurrentStyles()
  local headword = set:FindAttributeStyleByName("Lemma", "LemmaSign")
  headword:SetFontSize(22)
  assert(headword:SetColourF("C01020"), "the colour was refused")
  local items = set:GetOrder():GetOrderElement(g_pDoc:GetDTD():FindElementByName("Sense"))
  items:SwopItems(items:FindIndexElement(8), items:FindIndexElement(9))
  return "changed"
end
LUA
ZD_USERSCRIPT_RUN=change ZD_USERSCRIPT_WORK="$work" ZD_USERSCRIPT_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" $!
checks_ran "$tmp/out1" "$rc" "the scenario ran to its end" "first run"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
ZD_USERSCRIPT_RUN=reopen ZD_USERSCRIPT_XML="$work/native.xml" \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
[ -s "$work/native.xml" ] || fail "the native XML export was not written"
set_=//styleset[@name=\'Default\']
style=$(xmllint --xpath "string($set_/style[@elementname='Lemma'][@attributename='LemmaSign']/@style)" "$work/native.xml") ||
  fail "the native XML has no headword style"
# The style's stored line: its fourth field is the font size, its twelfth the text colour.
python3 - "$style" <<'PY' || fail "the exported headword style is not 22pt #C01020: $style"
import csv, sys
f = next(csv.reader([sys.argv[1]]))
assert f[0] == "v1" and float(f[3]) == 22 and f[11].upper() == "C01020", f[:12]
PY
order=$(xmllint --xpath "$set_/order/order_element[@elementname='Sense']/order_item[@type='element']/@name" "$work/native.xml" |
  sed 's/ *name="\([^"]*\)"/\1 /g' | tr -s ' \n' ' ')
echo "$order" | awk '{ for (i = 1; i <= NF; i++) p[$i] = i } END { exit !(p["Example"] && p["TE"] && p["Example"] < p["TE"]) }' ||
  fail "the exported senses' order is \"$order\", the examples not before the translations"
echo "PASS: the native XML export holds the headword style at 22pt #C01020 and the senses' order \"$order\""
[ -s "$shots/userscript-preview.png" ] || fail "no screenshot userscript-preview.png"
echo "$check: changed by a script, saved, reopened and exported"
