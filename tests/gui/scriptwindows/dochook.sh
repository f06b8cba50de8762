#!/usr/bin/env bash
# A trusted document's "OnDocumentOpen" hook may not save the document or show a page of its own
# in the preview: a command-line script stores the hook and saves; reopened with document scripts
# trusted unattended, the hook runs and each call is refused with its text, and the file is
# left as it was.
# usage: dochook.sh <zedra> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=scriptwindows-dochook
prog=$1 sample=$2
set_conf Lua TrustDocumentScriptsUnattended 1
for call in Save DisplayHTML; do
  cp "$sample" "$tmp/$call.zddict" || fail "no sample dictionary at $sample"
  if [ "$call" = Save ]; then
    hook="function main() g_pDoc:SetDirty() zFrameWindow():Save() end"
  else
    hook="function main() CSection.DisplayHTML(zFrameWindow():GetSelectedSectionWindow(), '<p>the hook page</p>') end"
  fi
  cat >"$tmp/store.lua" <<LUA
function main()
  g_pDoc:GetProperties():SetString("Lua", "OnDocumentOpen", [[$hook]])
  assert(zFrameWindow():Save(), "the hook was not saved")
end
LUA
  timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/store.lua" "$tmp/$call.zddict" \
    >"$tmp/store.out" 2>&1 || { cat "$tmp/store.out" >&2; fail "storing the $call hook failed"; }
  cp "$tmp/$call.zddict" "$tmp/$call-stored.zddict"
  : >"$log"
  timeout -k 10 120 "$prog" --nouserinteraction --autoexit "$tmp/$call.zddict" >"$tmp/open.out" 2>&1 ||
    { cat "$tmp/open.out" >&2; fail "reopening the $call document failed"; }
  grep -q -F "$call is not available to scripts stored in documents" "$log" ||
    { grep -i "lua\|hook" "$log" >&2; fail "the hook's $call was not refused with its text"; }
  cmp -s "$tmp/$call.zddict" "$tmp/$call-stored.zddict" || fail "the hook's $call changed the file"
done
exit 0
