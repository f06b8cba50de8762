#!/usr/bin/env bash
# DeleteAttributeHelper from a command-line script on the sample: the Sense type's Usage
# attribute leaves the structure with its styles and output-order items in every style set; the
# saved file reopens without it and a copy saved after reopening is without it too.
check=scripttext.deleteattribute
log_lines=60
. "$(dirname "$0")/../checkenv.sh"
prog=$1
sample=$2
cp "$sample" "$tmp/sample.zddict"
structure() { sqlite3 "$1" "select xml from structure where part='structure'"; }
# the attribute type, its styles and its order items, by name
usage_parts() {
  structure "$1" | grep -c -E 'attributetype name="Usage" id="101"|attributename="Usage"|ATTLIST Sense Usage'
}
[ "$(usage_parts "$tmp/sample.zddict")" -gt 2 ] || fail "the sample has no Usage attribute with styles"

cat >"$tmp/delete.lua" <<LUA
function main()
  DeleteAttributeHelper(g_pDoc, 5, 101)
  assert(zFrameWindow():Save(), "Save")
end
LUA
timeout -k 10 90 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/delete.lua" "$tmp/sample.zddict" \
  >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "zedra exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the delete script failed"
[ "$(usage_parts "$tmp/sample.zddict")" -eq 0 ] || fail "Usage is still in the saved structure"
structure "$tmp/sample.zddict" >"$tmp/structure.xml"  # whole, before grep -q may stop reading
grep -q -F 'attributetype name="POS" id="100"' "$tmp/structure.xml" || fail "POS went too"

cat >"$tmp/reopen.lua" <<LUA
function main()
  assert(zFrameWindow():DoSaveAs("$tmp/reopened.zddict"), "DoSaveAs")
end
LUA
timeout -k 10 90 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/reopen.lua" "$tmp/sample.zddict" \
  >"$tmp/out2" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out2" >&2; fail "zedra exited with $rc after reopening"; }
[ -f "$tmp/reopened.zddict" ] || fail "the reopened document was not saved"
[ "$(usage_parts "$tmp/reopened.zddict")" -eq 0 ] || fail "Usage came back after reopening"
exit 0
