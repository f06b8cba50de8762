#!/usr/bin/env bash
# Calls refused on the document the editor holds, with their texts, leave it unchanged and clean
# (the file untouched, nothing left to save); deleting the sort method a section uses puts the
# section in code-point order and the method's script value dies with it.
# usage: refusals.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
file=$tmp/refusals.zddict
cp "$2" "$file" || fail "no sample at $2"
before=$(md5sum <"$file")
cat >"$tmp/refuse.lua" <<'LUA'
local function refused(f, text)
  local ok, err = pcall(f)
  assert(not ok, "not refused: " .. text)
  assert(tostring(err):find(text, 1, true), "refused with: " .. tostring(err))
end
function main()
  local d = assert(g_pDoc, "no document")
  local n = d:GetSection(0):GetNumEntries()
  refused(function() d:DeleteDoc() end,
          "DeleteDoc: the program holds this document, its nodes are on screen; close it with zFrameWindow():TryCloseCurrentDocument()")
  refused(function() d:SetDictionary(zcDictionary:new()) end, "SetDictionary: the program holds this document")
  refused(function() d:GetSection(99) end, "index 99 out of range 0..1 in function 'GetSection'")
  assert(d:GetNumSections() == 2 and d:GetSection(0):GetNumEntries() == n, "the document changed")
  assert(not d:IsDirty(), "the document is marked changed")
  assert(not d.m_bRootNodeChanged and not d.m_bSortingChanged, "a change flag is set")
end
LUA
cat >"$tmp/sortmethod.lua" <<'LUA'
function main()
  local d = g_pDoc
  local s = d:GetSection(0)
  local m = assert(s:GetSectionSortMethod(), "the sample's section has no sort method")
  d:DeleteSortMethod(d:GetSortMethodIndex(m))
  assert(s:GetSectionSortMethod() == nil, "the section kept the deleted method")
  for j = 1, s:GetNumEntries() - 1 do
    assert(s:CmpLemmaSignsSS(s:GetEntry(j - 1):GetLemmaSign(), s:GetEntry(j):GetLemmaSign()) <= 0, "out of order at " .. j)
  end
  local ok, err = pcall(function() return d:GetSortMethodIndex(m) end)
  assert(not ok and tostring(err):find("deleted", 1, true), "the method's value: " .. tostring(err))
end
LUA
rm -f "$log"
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/refuse.lua" "$file" >"$tmp/stdout" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the refusal script failed"
grep -q -F "Dirty (unattended)" "$log" && fail "the refusals left the document changed"
[ "$(md5sum <"$file")" = "$before" ] || fail "the file changed"
rm -f "$log"
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/sortmethod.lua" "$file" >"$tmp/stdout" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc (sort method)"; }
grep -q -F "Lua error" "$log" && fail "the sort-method script failed"
exit 0
