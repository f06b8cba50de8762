#!/usr/bin/env bash
# The script package that the program's main hands to start-up: a script named on the command
# line finds the main frame's class with its methods, the section and corpus classes and the
# program's global functions; the old frame global is gone.
. "$(dirname "$0")/common.sh"

cat >"$tmp/package.lua" <<LUA
function main()
  assert(zGetFrame == nil, "the old frame global is still there")
  local f = zFrameWindow()
  assert(f and tolua.type(f) == "CFrameWindow", "zFrameWindow gave no frame")
  assert(zFrameWindow() == f, "one value per frame")
  for _, m in ipairs({"Save", "SaveAs", "DoSaveAs", "OpenDocument", "LoadMRUItem", "TakeCareOfDirtyDocument",
                      "TryCloseCurrentDocument", "CloseApplication", "CloseOpenDialogs", "OnSectionsChanged",
                      "GetSelectedSectionWindow", "GetSectionWindow", "GetLanguageWindow", "GetSelectedWindow",
                      "DoExportByIOName"}) do
    assert(type(f[m]) == "function", "frame method " .. m .. " missing")
  end
  for _, m in ipairs({"EntryNext", "GetLemmaListEntry", "Tag", "FilterTagged", "DoSearch", "GetEntryHTML"}) do
    assert(type(CSection[m]) == "function", "section method " .. m .. " missing")
  end
  assert(type(CCorpus.AddText) == "function" and CText ~= nil, "the corpus classes")
  assert(zNoUserInteraction() == true, "zNoUserInteraction")
  zFakeIdleProcessMessageLoop(10)
  f:CloseOpenDialogs()
  assert(f:GetSelectedSectionWindow() == nil, "a section window without a document")
  assert(f:GetSelectedSection() == nil and f:GetCurrentLanguage() == nil, "a language without a document")
  assert(f:GetSectionWindow(nil) == nil, "a section window for nil")
  assert(f:TryCloseCurrentDocument(), "TryCloseCurrentDocument without a document")
end
LUA
timeout -k 10 60 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/package.lua" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
in_order "zRegisterLuaBindings:" "<App:LuaArgs:1>" "}end-script"
grep -q -F "Lua error" "$log" && fail "the script failed"
exit 0
