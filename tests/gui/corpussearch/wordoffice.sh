#!/usr/bin/env bash
# Auto Word search of the corpus program's toolbar following a real headless LibreOffice Writer
# (corpussearch_scenario.cpp, mode "office") on the Debian fixture's corpus file; the expected row
# counts come from concordance.py over the same texts.
# usage: wordoffice.sh <zd_corpussearch_scenario> <make_corpus_file> <concordance.py>
check=corpuswordoffice
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2 concordance=$3
[ -n "${ZD_OFFICE_PROFILE:-}" ] || fail "ZD_OFFICE_PROFILE is not set (the fixture zd_office_profile makes it)"
work=$tmp/work
mkdir -p "$work" "$HOME/Documents"
"$make" "$work/made.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
files=()
while IFS=$'\t' read -r path encoding; do files+=("$work/debian/$path" "$encoding"); done <"$work/debian/manifest.tsv"
house=$(python3 "$concordance" --whole-word house "${files[@]}" | wc -l) || fail "concordance.py failed"
haus=$(python3 "$concordance" --whole-word Haus "${files[@]}" | wc -l) || fail "concordance.py failed"
ZD_SCENARIO_MODE=office ZD_SCENARIO_HOUSE=$house ZD_SCENARIO_HAUS=$haus ZD_SCENARIO_WORK=$work \
  timeout -k 10 240 "$prog" "$work/made.zdcorpus" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL|INFO):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"
echo "corpus word search: the word at a real Writer's cursor searched once, replaced when the cursor moves, a two-word selection"
exit 0
