#!/usr/bin/env bash
# A script exports the open document to native XML through the frame's DoExportByIOName, which
# returns the name it was given; a name in other letter case exports nothing.
# usage: luaexport.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
cp "$2" "$tmp/sample.zddict" || fail "no sample dictionary at $2"
cat >"$tmp/export.lua" <<LUA
function main()
  local frame = zFrameWindow()
  assert(frame, "no frame")
  local r = table.pack(frame:DoExportByIOName("xml (zedra xml)"))
  assert(r.n == 1 and r[1] == "xml (zedra xml)", "the name comes back as passed")
  assert(frame:DoExportByIOName("XML (Zedra XML)") == "XML (Zedra XML)", "the export's name")
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/export.lua" "$tmp/sample.zddict" \
  >"$tmp/stdout" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
# Unattended, the export goes to its default file, which the log names; only one was written.
[ "$(grep -c "Export written: " "$log")" = 1 ] || fail "not exactly one export was written"
out=$(sed -n 's/.*Export written: //p' "$log")
[ -s "$out" ] || fail "no exported file"
xmllint --noout "$out" || fail "the export is not well-formed XML"
grep -q "<zedralexicon" "$out" || fail "the export is not in the native vocabulary"
exit 0
