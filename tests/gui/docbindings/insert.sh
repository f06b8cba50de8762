#!/usr/bin/env bash
# A command-line script inserts "ñandú" and a homonym of an existing headword into the sample and
# saves: the save already holds both in place, the homonyms numbered 1 and 2, and the document is
# left unchanged after it; a second run on the reopened file reads the same.
# usage: insert.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
file=$tmp/insert.zddict
cp "$2" "$file" || fail "no sample at $2"
cat >"$tmp/check.lua" <<'LUA'
function check(s)
  local v = s:FindEntries("alone")
  assert(v:size() == 2, "homonyms of alone: " .. v:size())
  assert(v[0]:GetHomNum() == 1 and v[1]:GetHomNum() == 2, "numbers " .. v[0]:GetHomNum() .. " " .. v[1]:GetHomNum())
  assert(s:FindEntries("ñandú"):size() == 1, "ñandú")
  for j = 1, s:GetNumEntries() - 1 do
    assert(s:CmpLemmaSignsAndHomNum(s:GetEntry(j - 1), s:GetEntry(j)) <= 0, "out of order at " .. j)
  end
end
LUA
cat >"$tmp/insert.lua" <<LUA
dofile("$tmp/check.lua")
function main()
  local d = assert(g_pDoc, "no document")
  local s = d:GetSection(0)
  assert(s:FindEntries("alone"):size() == 1, "the sample has one alone")
  local n = s:GetNumEntries()
  for _, w in ipairs({"ñandú", "alone"}) do
    local e = tolua.cast(d:AllocateElementByID(4), "zcEntry")
    e:SetLemmaSign(w)
    s:InsertEntry(e)
  end
  assert(s:GetNumEntries() == n + 2, "two entries more")
  assert(zFrameWindow():Save(), "the save failed")
  check(s)
  assert(not d:IsDirty(), "changed again after the save")
end
LUA
cat >"$tmp/reopen.lua" <<LUA
dofile("$tmp/check.lua")
function main()
  check(g_pDoc:GetSection(0))
  assert(not g_pDoc:IsDirty(), "the reopened document is changed")
end
LUA
for step in insert reopen; do
  rm -f "$log"
  timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/$step.lua" "$file" >"$tmp/stdout" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc ($step)"; }
  grep -q -F "Lua error" "$log" && fail "the $step script failed"
  grep -q -F "Dirty (unattended)" "$log" && fail "the document was left changed after the $step script"
done
exit 0
