#!/usr/bin/env bash
# The script names of the document commands: a script run after the command-line document saves it
# under a new name, reopens it through the recent list, opens the native XML twin of the sample
# through its tag, and closes it; an unknown tag is refused.
. "$(dirname "$0")/common.sh"

cp "$samples/sample.zddict" "$tmp/sample.zddict"
cp "$samples/sample.xml" "$tmp/sample.xml"
cat >"$tmp/test.lua" <<LUA
function main()
  local f = zFrameWindow()
  local ok, path = f:DoSaveAs("$tmp/lua copy.zddict")
  assert(ok and path == "$tmp/lua copy.zddict", "DoSaveAs")
  assert(f:Save(), "Save")
  assert(f:TryCloseCurrentDocument(), "TryCloseCurrentDocument")
  assert(g_pDoc == nil, "the document stayed open")
  assert(f:LoadMRUItem("zddict|$tmp/lua copy.zddict") == "zddict|$tmp/lua copy.zddict", "LoadMRUItem")
  assert(g_pDoc ~= nil, "LoadMRUItem opened nothing")
  -- The data source by its registered GUID, looked up by its tag.
  local native = g_pIORegistry:GetIOType(0)
  assert(g_pIORegistry:GetIOTypeFromTag("zddict", native), "no native type")
  assert(f:SaveAs(native, "$tmp/by tag.zddict"), "SaveAs with the native GUID")
  -- Without a path nobody is there to name the file: nothing is saved, and one result comes back.
  local r = table.pack(f:DoSaveAs())
  assert(r.n == 1 and r[1] == false, "DoSaveAs without a path")
  r = table.pack(f:SaveAs(native))
  assert(r.n == 1 and r[1] == false, "SaveAs without a path")
  -- A name no registered source has: nothing happens, the name comes back.
  assert(f:DoExportByIOName("No such format") == "No such format", "DoExportByIOName of an unknown name")
  f:OpenDocument("XMLImporter|$tmp/sample.xml", false, false)
  assert(g_pDoc ~= nil, "OpenDocument through a tag")
  f:OpenDocument("NoSuchTag|$tmp/sample.xml")
  assert(f:TakeCareOfDirtyDocument(), "TakeCareOfDirtyDocument")
  assert(f:TryCloseCurrentDocument(), "close")
end
LUA
timeout -k 10 90 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/test.lua" "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
[ -f "$tmp/lua copy.zddict" ] || fail "DoSaveAs wrote no file"
[ -f "$tmp/by tag.zddict" ] || fail "SaveAs wrote no file"
grep -q -F "Unknown datasource type (NoSuchTag)" "$log" || fail "the unknown tag was not reported"
grep -q -F "Opened: $tmp/sample.xml" "$log" || fail "the XML twin was not opened"
grep -q -F "Export written: " "$log" && fail "an unknown export name exported something"
exit 0
