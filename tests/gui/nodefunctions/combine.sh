#!/usr/bin/env bash
# A command-line script adds two "lime" entries to the sample, each with a sense of its own, and
# combines the section's homonyms: one "lime" is left holding both senses in their order, and a
# Save in the same run writes it; a second run on the reopened file reads the same.
#   combine.sh <zedra> <sample.zddict>
check=nodefunctions.combine
app=Zedra
. "$(dirname "$0")/../checkenv.sh"
prog=$1
name=$(basename "$prog")
file=$tmp/combine.zddict
cp "$2" "$file" || fail "no sample at $2"
cat >"$tmp/check.lua" <<'LUA'
function check(s)
  local v = s:FindEntries("lime")
  assert(v:size() == 1, "entries named lime: " .. v:size())
  local e = v[0]
  local texts = {}
  for c = 0, e:GetNumChildren() - 1 do
    local child = e:GetChild(c)
    if child:GetElementName() == "Sense" and child:GetNumChildren() == 1 then
      texts[#texts + 1] = child:GetChild(0):GetAttributeSByName("Text")
    end
  end
  assert(table.concat(texts, ",") == "first,second", "the definitions of lime's senses: " .. table.concat(texts, ","))
  assert(e:GetHomNum() == 0, "lime is alone and unnumbered: " .. e:GetHomNum())
end
LUA
cat >"$tmp/combine.lua" <<LUA
dofile("$tmp/check.lua")
function main()
  local d = assert(g_pDoc, "no document")
  local s = d:GetSection(0)
  local n = s:GetNumEntries()
  for _, text in ipairs({"first", "second"}) do
    local e = tolua.cast(d:AllocateElementByID(4), "zcEntry")
    e:SetLemmaSign("lime")
    -- A sense (element 5) with its definition (element 10, text attribute 1).
    local sense = d:AllocateElementByID(5)
    local definition = d:AllocateElementByID(10)
    assert(definition:SetAttributeSByID(1, text), "the definition's text")
    sense:AddChildLast(definition)
    e:AddChildLast(sense)
    s:InsertEntry(e)
  end
  assert(s:FindEntries("lime"):size() == 2, "two entries named lime")
  assert(zCombineHomonyms(s, d), "the homonyms were not combined")
  assert(s:GetNumEntries() == n + 1, "one entry more than the sample: " .. s:GetNumEntries() - n)
  check(s)
  assert(zFrameWindow():Save(), "the save failed")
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
for step in combine reopen; do
  rm -f "$log"
  timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/$step.lua" "$file" >"$tmp/stdout" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc ($step)"; }
  grep -q -F "Lua error" "$log" && { grep -F -A3 "Lua error" "$log" >&2; fail "the $step script failed"; }
  grep -q -F "}end-script" "$log" || fail "the $step script did not run to its end"
done
exit 0
