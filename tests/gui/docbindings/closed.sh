#!/usr/bin/env bash
# A script keeps the dictionary, a section and an entry of the open document and closes the
# document through the frame: each kept value then raises the deleted error instead of reaching
# freed memory.
# usage: closed.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
cp "$2" "$tmp/closed.zddict" || fail "no sample at $2"
cat >"$tmp/closed.lua" <<LUA
function main()
  local dict = g_pDoc:GetDictionary()
  local section = dict:GetLanguage(0)
  local entry = section:GetEntry(0)
  assert(entry:GetLemmaSign() ~= "", "the entry reads")
  assert(zFrameWindow():TryCloseCurrentDocument(), "the document did not close")
  for what, f in pairs({dictionary = function() return dict:GetCopyright() end,
                        section = function() return section:GetNumEntries() end,
                        entry = function() return entry:GetLemmaSign() end}) do
    local ok, err = pcall(f)
    assert(not ok and tostring(err):find("(the object was deleted)", 1, true), what .. ": " .. tostring(err))
  end
  assert(io.open("$tmp/done", "w")):close()
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/closed.lua" "$tmp/closed.zddict" \
  >"$tmp/stdout" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the script failed"
[ -e "$tmp/done" ] || fail "the script did not run to its end"
exit 0
