#!/usr/bin/env bash
# Searches from the corpus program's toolbar (corpussearch_scenario.cpp) on the Debian fixture's
# corpus file; the expected row counts come from concordance.py over the same texts.
# File > Save word list is answered here by typing the path; the saved list must be recount.py's.
# usage: corpussearch.sh <zd_corpussearch_scenario> <make_corpus_file> <concordance.py> <recount.py>
check=corpussearch
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 make=$2 concordance=$3 recount=$4
work=$tmp/work
mkdir -p "$work" "$HOME/Documents" "$tmp/bin"
# The desktop's opener, recording what it was asked to open (the saved word list).
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$tmp/opened" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
export PATH=$tmp/bin:$PATH
# Box sizes the toolbar takes at its start (the scenario checks them).
printf '[SearchBox]\nWidth=1000\nHeight=5\n' >>"$conf"
"$make" "$work/made.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
files=()
while IFS=$'\t' read -r path encoding; do files+=("$work/debian/$path" "$encoding"); done <"$work/debian/manifest.tsv"
# The saved word list's reference is counted while the program runs.
python3 "$recount" "${files[@]}" >"$work/expected-wordlist.txt" 2>"$tmp/recount.err" &
recounting=$!
house=$(python3 "$concordance" --whole-word house "${files[@]}" | wc -l) || fail "concordance.py failed"
haus=$(python3 "$concordance" --whole-word Haus "${files[@]}" | wc -l) || fail "concordance.py failed"
[ "$house" -gt 100 ] && [ "$haus" -gt 10 ] || fail "too few matches in the fixture: house $house, Haus $haus"
ZD_SCENARIO_HOUSE=$house ZD_SCENARIO_HAUS=$haus ZD_SCENARIO_SHOTS=$work/shots ZD_SCENARIO_WORK=$work \
  timeout -k 10 240 "$prog" "$work/made.zdcorpus" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL|INFO):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
wait "$recounting" || fail "recount.py failed: $(cat "$tmp/recount.err")"
cmp -s "$work/saved-wordlist.txt" "$work/expected-wordlist.txt" ||
  fail "the saved word list differs from recount.py's: $(diff "$work/saved-wordlist.txt" "$work/expected-wordlist.txt" | head -5)"
grep -qxF "$work/saved-wordlist.txt" "$tmp/opened" || fail "the saved word list was not opened"
echo "corpus searches: toolbar box, results tabs with concordance.py's rows, tab keys and mouse, Window, sample, Tools, the word list saved as recount.py counts it, Select all with 120 tabs and 500 texts"
exit 0
