#!/usr/bin/env bash
# The concordance results tabs (resultspanel_scenario.cpp) on the Debian fixture's corpus file;
# the expected count of "the" comes from concordance.py over the same texts.
# usage: resultspanel.sh <zd_resultspanel_scenario> <make_corpus_file> <concordance.py> <screenshot folder>
check=resultspanel
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2 concordance=$3 shots=$4
work=$tmp/work
mkdir -p "$work" "$shots" "$HOME/Documents"
"$make" "$work/made.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
files=()
while IFS=$'\t' read -r path encoding; do files+=("$work/debian/$path" "$encoding"); done <"$work/debian/manifest.tsv"
the=$(python3 "$concordance" --whole-word the "${files[@]}" | wc -l) || fail "concordance.py failed"
[ "$the" -gt 1000 ] || fail "too few matches of \"the\" in the fixture: $the"
ZD_SCENARIO_THE=$the ZD_SCENARIO_SHOTS=$shots timeout -k 10 240 "$prog" "$work/made.zdcorpus" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"

# Arabic and Persian texts marked right to left beside one English text; the word searched is one
# of an Arabic text's.
rtl=()
for f in $(cut -f1 "$work/debian/manifest.tsv" | grep -E '^handbook-text/(ar-MA|fa-IR)/' | head -6); do rtl+=("$work/debian/$f"); done
english=$work/debian/$(cut -f1 "$work/debian/manifest.tsv" | grep '^fortunes/en/' | head -1)
"$make" "$work/rtl.zdcorpus" "$english" --rtl "${rtl[@]}" >"$tmp/rtl.made" 2>&1 || fail "make_corpus_file: $(cat "$tmp/rtl.made")"
word=$(python3 -c 'import re,sys,collections; t=open(sys.argv[1],encoding="utf-8").read(); c=collections.Counter(w for w in re.findall(r"[\u0621-\u064A]{4,}", t)); print(c.most_common(1)[0][0])' "${rtl[0]}") ||
  fail "no Arabic word found"
ZD_SCENARIO_PHASE=rtl ZD_SCENARIO_RTLWORD=$word ZD_SCENARIO_SHOTS=$shots timeout -k 10 240 "$prog" "$work/rtl.zdcorpus" >"$tmp/rtl.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/rtl.out" >&2
[ "$rc" -eq 0 ] || fail "rtl: scenario exit status $rc"
grep -q "^PASS: the checks ran to their end" "$tmp/rtl.out" || fail "rtl: the scenario did not run to its end"
echo "results tabs: right-to-left layout, captions with concordance.py's count, pause, colour toggles, hover, carried toggles, collocates, close"
exit 0
