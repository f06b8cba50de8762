#!/usr/bin/env bash
# The script package that the program's main hands to start-up: a script named on the command
# line finds the frame object with its methods and the program's global functions; the export
# command is the editor's only.
. "$(dirname "$0")/common.sh"

if [ "$app" = "Zedra" ]; then export_bound=true; else export_bound=false; fi
cat >"$tmp/package.lua" <<LUA
function main()
  local f = zGetFrame()
  assert(f, "zGetFrame gave no frame")
  for _, m in ipairs({"Save", "SaveAs", "DoSaveAs", "OpenDocument", "LoadMRUItem", "TakeCareOfDirtyDocument",
                      "TryCloseCurrentDocument", "CloseApplication", "CloseOpenDialogs",
                      "GetSelectedSectionWindow"}) do
    assert(type(f[m]) == "function", "frame method " .. m .. " missing")
  end
  assert((type(f.DoExportByIOName) == "function") == $export_bound, "DoExportByIOName bound: expected $export_bound")
  assert(zNoUserInteraction() == true, "zNoUserInteraction")
  zFakeIdleProcessMessageLoop(10)
  f:CloseOpenDialogs()
  assert(f:GetSelectedSectionWindow() == nil, "a section window without a document")
  assert(f:TryCloseCurrentDocument(), "TryCloseCurrentDocument without a document")
end
LUA
timeout -k 10 60 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/package.lua" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
in_order "zRegisterLuaBindings:" "<App:LuaArgs:1>" "}end-script"
grep -q -F "Lua error" "$log" && fail "the script failed"
exit 0
