#!/usr/bin/env bash
# Data blocks through the bindings in the editor: a command-line script reads a block of the
# sample as bytes, is refused a size beyond its data (nothing stored), stores a block with a zero
# byte inside and a copy made by the copy sequence, and saves; sqlite3 reads both back from the
# file's blocks table, byte for byte.
# usage: blocks.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
command -v sqlite3 >/dev/null || fail "sqlite3 is not installed"
file=$tmp/blocks.zddict
cp "$2" "$file" || fail "no sample at $2"
guid='{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}'
sqlite3 "$file" "INSERT INTO blocks(guid, num, name, data) VALUES('$guid', 0, 'Script test', x'61620063')" ||
  fail "could not add the block"
cat >"$tmp/blocks.lua" <<'LUA'
function main()
  local d = assert(g_pDoc, "no document")
  assert(d:GetNumBlocks() == 1, "blocks: " .. d:GetNumBlocks())
  local b = d:GetBlock(0)
  assert(b:GetData() == "ab\0c" and b:GetSize() == 4, "the block's bytes")
  local ok, err = pcall(function() d:SetBlock(b:GetID(), 1, "Too long", "abc", 10) end)
  assert(not ok and tostring(err):find("the size 10 is larger than the data (3 bytes)", 1, true), tostring(err))
  assert(d:GetNumBlocks() == 1, "the refused block was stored")
  d:SetBlock(b:GetID(), 1, "Bytes", "\0\1\255", 3)
  d:SetBlock(b:GetID(), 2, b:GetName(), b:GetData(), b:GetSize())
  assert(d:GetBlockByID(b:GetID(), 2):GetData() == b:GetData(), "the copy")
  assert(zFrameWindow():Save(), "the save failed")
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/blocks.lua" "$file" >"$tmp/stdout" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the script failed"
# (the file writes the GUID in its own form: the rows are found by number, the only GUID being ours)
row() { sqlite3 "$file" "SELECT name || ' ' || hex(data) FROM blocks WHERE num = $1"; }
[ "$(row 0)" = "Script test 61620063" ] || fail "block 0 reads \"$(row 0)\""
[ "$(row 1)" = "Bytes 0001FF" ] || fail "block 1 reads \"$(row 1)\""
[ "$(row 2)" = "Script test 61620063" ] || fail "the copy reads \"$(row 2)\""
[ "$(sqlite3 "$file" "SELECT count(*) FROM blocks")" = 3 ] || fail "the refused block reached the file"
exit 0
