#!/usr/bin/env bash
# A script run on the sample adds an "Etymology" element under "Sense" (zero or more) with a list
# attribute "lang" on a new three-item list with a label set, and an entity, then saves. In the
# editor the saved file, reopened and exported to native XML, declares all of it (read with
# xmllint --xpath); in the reader the script is refused and the file stays byte for byte the same.
# usage: structure.sh <zedra|zdreader> <sample.zddict>
check=scriptstructure
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "$0")/../checkenv.sh"
prog=$1
cp "$2" "$tmp/sample.zddict" || fail "no sample dictionary at $2"
cp "$2" "$tmp/original.zddict"
cat >"$tmp/add.lua" <<'LUA'
function main()
  local e = zAddElement(g_pDoc, "Etymology")
  assert(e, "zAddElement gave no element")
  local dtd = e:GetDTD()
  local sense = dtd:FindElementByName("Sense")
  sense:AddChildElement(e, CHILD_ZEROORMORE, 0)
  local l = zcAttrList:new("Languages")
  l:SetID(dtd:AssignListID())
  for _, t in ipairs({"Latin", "Greek", "Hebrew"}) do l:AddListItem(dtd:AssignListID(), t) end
  local s = zcLabelSet:new()
  s:SetName("Short")
  for i = 0, 2 do s:AddLabel(l:GetItemID(i), string.sub(l:GetItemText(i), 1, 3)) end
  l:AddLabelSet(s)
  dtd:AddAttrList(l)
  local a = zcAttribute:new(e)
  a:SetID(dtd:AssignTypeID())
  a:SetName("lang")
  a:SetType(ATTR_LIST)
  a:SetList(l)
  e:AddAttribute(a)
  assert(dtd:AddEntity("ety", "etymology"), "AddEntity")
  assert(zFrameWindow():Save(), "Save")
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/add.lua" "$tmp/sample.zddict" \
  >"$tmp/out" 2>&1
rc=$?
if [ "$app" = "zdReader" ]; then
  grep -q -F "this program changes no document" "$log" || { cat "$tmp/out" >&2; fail "the reader did not refuse the change"; }
  cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
  exit 0
fi
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "exit status $rc"; }
grep -q "Lua error" "$log" && fail "the script failed"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" && fail "the file was not saved"
cat >"$tmp/export.lua" <<LUA
function main()
  zFrameWindow():DoExportByIOName("XML (Zedra XML)")
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/export.lua" "$tmp/sample.zddict" \
  >"$tmp/out2" 2>&1 || fail "the reopened file could not be exported"
# Unattended, the export goes to its default file, which the log names.
out=$(sed -n 's/.*Export written: //p' "$log" | tail -n 1)
[ -n "$out" ] && [ -s "$out" ] || fail "no exported file"
count() { xmllint --xpath "count($1)" "$out" 2>/dev/null; }
[ "$(count "//dtd//elementtype[@name='Etymology']")" = 1 ] || fail "no Etymology element type declared"
[ "$(count "//dtd//elementtype[@name='Sense']/childtype[@name='Etymology'][@occurrence='1']")" = 1 ] ||
  fail "Sense does not hold Etymology zero or more times"
[ "$(count "//dtd//elementtype[@name='Etymology']/attributetype[@name='lang']")" = 1 ] || fail "no lang attribute"
[ "$(count "//dtd//dtdlist[@name='Languages']/dtdlistitem")" = 3 ] || fail "the Languages list lacks its three items"
[ "$(count "//dtd//dtdlist[@name='Languages']/dtdlistitem[@name='Greek']")" = 1 ] || fail "no item Greek"
[ "$(count "//dtd//dtdlist[@name='Languages']/listlabelset[@name='Short']/listlabel[@name='Heb']")" = 1 ] ||
  fail "the label set lacks its labels"
grep -q '<!ENTITY ety "etymology">' "$out" || fail "the entity is not declared"
exit 0
