#!/usr/bin/env bash
# A command-line script run on the sample lists the program's formats through the registry
# bindings (the list is the program's registrations in order) and finds no format for an unknown
# tag; removing a format of the program's registry is refused, and so is attaching a driver the
# script allocated to the open document (so nothing can be merged into it: the driver's merge
# runs on no document). In the editor a change of the document's properties is made; the reader
# refuses it and the document stays unchanged.
#   registry.sh <zedra|zdreader> <samples folder>
. "$(dirname "$0")/common.sh"

cp "$samples/sample.zddict" "$tmp/sample.zddict"
cat >"$tmp/registry.lua" <<LUA
function main()
  local out = assert(io.open("$tmp/list.txt", "w"))
  for i = 0, g_pIORegistry:GetNumIO() - 1 do
    local g = g_pIORegistry:GetIOType(i)
    out:write(g_pIORegistry:GetIOTag(g), " ", g_pIORegistry:GetIOFlags(g), "\n")
  end
  local g = g_pIORegistry:GetIOType(0)
  out:write("nosuch ", tostring(g_pIORegistry:GetIOTypeFromTag("nosuch", g)), "\n")
  local ok, e = pcall(function() return g_pIORegistry:Unregister(g_pIORegistry:GetIOType(0)) end)
  out:write("unregister ", tostring(ok), " ", tostring(e):match("cannot be changed by scripts") or tostring(e), "\n")
  ok, e = pcall(function() g_pDoc:GetProperties():SetString("Format", "ScriptedKey", "scripted") end)
  out:write("property ", tostring(ok), " ", tostring(g_pDoc:GetProperties():PropertyExists("Format", "ScriptedKey")), "\n")
  out:write("count ", g_pIORegistry:GetNumIO(), "\n")
  local z = g_pIORegistry:GetIOType(0)
  local d = g_pIORegistry:AllocateIO(z)
  ok = pcall(function() d:AttachDoc(g_pDoc) end)
  out:write("attach ", tostring(ok), " ", tostring(d:GetDoc()), "\n")
  ok = pcall(function() d:LoadMerge(0, "") end)
  out:write("merge ", tostring(ok), "\n")
  if "$app" == "Zedra" then
    -- A caption in other letter case names no exporter: nothing is written. Unattended, the
    -- export goes to its default file, which the log names.
    local html = g_pIORegistry:GetIOType(0)
    assert(g_pIORegistry:GetIOTypeFromTag("html", html))
    local caption = g_pIORegistry:GetIOName(html)
    local other = caption:upper() ~= caption and caption:upper() or caption:lower()
    out:write("othercase ", tostring(zFrameWindow():DoExportByIOName(other) == other), "\n")
    out:write("caption ", tostring(zFrameWindow():DoExportByIOName(caption) == caption), "\n")
    -- The registry's own export with a record as the program's export sets it.
    local o = SExportOptions()
    out:write("export ", g_pIORegistry:Export(html, g_pDoc, o, "$tmp/script.html"), " ",
              g_pIORegistry:Export(html, g_pDoc, o, nil), "\n")
  end
  out:close()
end
LUA
timeout -k 10 90 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/registry.lua" "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
[ -s "$tmp/list.txt" ] || fail "the script wrote no list"
if [ "$app" = "Zedra" ]; then
  expected="zddict 2071
odbc 287
cached 273
exportcsv 8
XMLImporter 96
xmlgeneric 96
XLIFFImporter 16
TMXImporter 21
TBXImporter 112
TBXImpIATE 112
csv 2208
excel 2208
html 520
rtf 520
xml 8
exportxmlf 520
xml_tree 8
xml_tree_entry 1024
xml_tree_file 8
online 520
text 520
hw 8
hw 8
zdclient 2321
cedict 96
nosuch false
unregister false cannot be changed by scripts
property true true
count 25
attach false nil
merge true
othercase true
caption true
export 0 -1"
else
  expected="zddict 2071
XLIFFImporter 16
TMXImporter 21
TBXImporter 112
TBXImpIATE 112
cedict 96
nosuch false
unregister false cannot be changed by scripts
property false false
count 6
attach false nil
merge true"
fi
diff <(printf '%s\n' "$expected") "$tmp/list.txt" >&2 || fail "the script's list differs"
if [ "$app" = "Zedra" ]; then
  [ "$(grep -c "Export written: " "$log")" = 1 ] || fail "not exactly one export was written (other case, caption)"
  caption=$(sed -n 's/.*Export written: //p' "$log")
  [ -s "$caption" ] || fail "the exact caption exported nothing"
  cmp "$caption" "$tmp/script.html" >&2 || fail "the registry's export differs from the program's"
  /usr/bin/python3 -c 'import html5lib, sys; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], "rb"))' \
    "$tmp/script.html" || fail "the exported page does not parse"
fi
exit 0
