#!/usr/bin/env bash
# zdReader with a command-line script that changes an entry: refused, the document stays clean
# and its file unchanged.
# usage: readerrefusal.sh <zd_scriptreader_scenario> <sample.zddict>
check=gui.scripts.readerrefusal
app=zdReader
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
printf '%s\n' 'function main()' '  g_pDoc:GetSection(0):GetEntry(0):SetAttributeSByID(2, "/from the command line/")' 'end' >"$tmp/change.lua"
timeout -k 10 150 "$prog" --nouserinteraction --runluascript "$tmp/change.lua" "$tmp/work.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "reader run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" || fail "the dictionary file changed"
exit 0
