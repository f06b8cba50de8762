#!/usr/bin/env bash
# Scripts drive the editor's frame and section windows on the sample (the scenario program reads
# back what they did from the real windows); then the entry's HTML must parse with html5lib and
# (an entry's fragment, strictly) and the copy saved through the native file's GUID must reopen with the sample's entries.
# usage: sample.sh <zd_scriptwindows_scenario> <zedra> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../frame/common.sh"
check=scriptwindows
prog=$1 zedra=$2 sample=$3 shots=$4
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
mkdir -p "$tmp/out"
ZD_SCRIPTWIN_OUT="$tmp/out" ZD_SCRIPTWIN_SHOTS="$shots" ZD_SCRIPTWIN_SAMPLE="$tmp/work.zddict" \
  timeout -k 10 300 "$prog" "$tmp/work.zddict" >"$tmp/run.out" 2>&1
checks_ran "$tmp/run.out" $? "OpenDocument with a path alone opened the saved file" "scenario run"
[ -s "$tmp/out/entry.html" ] || fail "GetEntryHTML wrote nothing"
/usr/bin/python3 -c 'import html5lib, sys; html5lib.HTMLParser(strict=True).parseFragment(open(sys.argv[1], "rb").read().decode("utf-8"))' \
  "$tmp/out/entry.html" || fail "the entry's HTML does not parse"
[ -s "$tmp/out/saved.zddict" ] || fail "SaveAs wrote no file"
cat >"$tmp/count.lua" <<LUA
function main()
  local out = assert(io.open("$tmp/counts.txt", "w"))
  for i = 0, g_pDoc:GetDictionary():GetNumLanguages() - 1 do
    out:write(g_pDoc:GetDictionary():GetLanguage(i):GetNumEntries(), "\n")
  end
  out:close()
end
LUA
cp "$sample" "$tmp/original.zddict"
timeout -k 10 120 "$zedra" --nouserinteraction --autoexit --runluascript "$tmp/count.lua" "$tmp/original.zddict" \
  >/dev/null 2>&1 || fail "the sample could not be counted"
mv "$tmp/counts.txt" "$tmp/original-counts.txt"
timeout -k 10 120 "$zedra" --nouserinteraction --autoexit --runluascript "$tmp/count.lua" "$tmp/out/saved.zddict" \
  >/dev/null 2>&1 || fail "the saved copy could not be reopened"
[ -s "$tmp/counts.txt" ] || fail "the saved copy gave no counts"
diff "$tmp/original-counts.txt" "$tmp/counts.txt" >&2 || fail "the saved copy's sections differ from the sample's"
exit 0
