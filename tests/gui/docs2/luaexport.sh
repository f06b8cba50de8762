#!/usr/bin/env bash
# A script exports the open document to native XML through the frame's DoExportByIOName.
# usage: luaexport.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
cp "$2" "$tmp/sample.zddict" || fail "no sample dictionary at $2"
out=$tmp/exported.xml
cat >"$tmp/export.lua" <<LUA
function main()
  local frame = zGetFrame()
  assert(frame, "no frame")
  assert(frame:DoExportByIOName("XML (Zedra XML)", "$out"), "the export failed")
  assert(not frame:DoExportByIOName("xml (zedra xml)", "$tmp/never.xml"), "the name is compared exactly")
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/export.lua" "$tmp/sample.zddict" \
  >"$tmp/stdout" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
[ -s "$out" ] || fail "no exported file"
[ -e "$tmp/never.xml" ] && fail "a name in the wrong case exported"
xmllint --noout "$out" || fail "the export is not well-formed XML"
grep -q "<zedralexicon" "$out" || fail "the export is not in the native vocabulary"
grep -q "Export written: $out" "$log" || fail "the export was not logged"
exit 0
