#!/usr/bin/env bash
# The concordance context menus (resultsmenu_scenario.cpp) on the Debian fixture's corpus file:
# the copies the scenario left are read with od, Python's csv and xmllint, and the collocate pair
# search's count is compared with concordance.py's matches of the same expression.
# usage: resultsmenu.sh <zd_resultsmenu_scenario> <make_corpus_file> <concordance.py>
check=resultsmenu
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2 concordance=$3
command -v xclip >/dev/null || fail "xclip is not installed (scripts/install-deps)"
command -v xmllint >/dev/null || fail "xmllint is not installed (scripts/install-deps)"
work=$tmp/work
mkdir -p "$work" "$HOME/Documents"
"$make" "$work/made.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
ZD_SCENARIO_WORK=$work timeout -k 10 240 "$prog" "$work/made.zdcorpus" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"

# Copy With Tabs and Ctrl+C: the same bytes, CR LF after every line (the last too), three
# tab-separated fields per line.
cmp -s "$work/tabs-menu.txt" "$work/tabs-ctrlc.txt" || fail "Ctrl+C and Copy With Tabs copied different texts"
[ "$(od -An -c "$work/tabs-menu.txt" | tr -s ' \n' ' ' | grep -o '\\r \\n' | wc -l)" -eq 3 ] ||
  fail "Copy With Tabs: not three CR LF: $(od -c "$work/tabs-menu.txt" | tail -3)"
[ "$(tail -c2 "$work/tabs-menu.txt" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the last line does not end with CR LF"
python3 - "$work/tabs-menu.txt" <<'PY' || fail "Python's csv does not read three fields per line"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline=""), delimiter="\t", quoting=csv.QUOTE_NONE))
assert len(rows) == 3 and all(len(r) == 3 for r in rows), rows
PY
# Copy line: CR LF only between lines.
[ "$(od -An -c "$work/copy-line.txt" | tr -s ' \n' ' ' | grep -o '\\r \\n' | wc -l)" -eq 2 ] ||
  fail "Copy line: not two CR LF between three lines"
[ "$(tail -c1 "$work/copy-line.txt" | od -An -c | tr -d ' ')" != '\n' ] || fail "Copy line ends with a line break"

# The example sentences: well formed, one sentence per line, the sources the files' names.
xmllint --noout "$work/example.xml" || fail "the example sentences are not well formed XML"
[ "$(xmllint --xpath 'count(/zdCorpus/sentence)' "$work/example.xml")" = 3 ] || fail "not three sentence elements"
for i in 1 2 3; do
  got=$(xmllint --xpath "string(/zdCorpus/sentence[$i]/source)" "$work/example.xml")
  want=$(sed -n "${i}p" "$work/sources.txt")
  [ -n "$want" ] && [ "$got" = "$want" ] || fail "sentence $i has the source '$got', expected '$want'"
done

# The collocate pair search found what concordance.py finds for the same expression.
files=()
while IFS=$'\t' read -r path encoding; do files+=("$work/debian/$path" "$encoding"); done <"$work/debian/manifest.tsv"
want=$(python3 "$concordance" --whole-word "$(cat "$work/pair-query.txt")" "${files[@]}" | wc -l) || fail "concordance.py failed"
[ "$want" -gt 0 ] && [ "$want" = "$(cat "$work/pair-count.txt")" ] ||
  fail "the pair search found $(cat "$work/pair-count.txt"), concordance.py $want for $(cat "$work/pair-query.txt")"
# After (B1) moved to the top the finished tab's lines come in the order of their B1 words,
# compared without regard to case.
python3 - "$work/b1.txt" <<'PY' || fail "the re-sorted tab's B1 words are not in Python's sorted order"
import sys
words = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
assert len(words) > 1000, len(words)
assert words == sorted(words, key=str.lower), next(
    (i, a, b) for i, (a, b) in enumerate(zip(words, sorted(words, key=str.lower))) if a != b)
PY
# A text with a pointed Hebrew word: text commands with and without the points.
printf '\xd7\xa9\xd7\x81\xd6\xb8\xd7\x9c\xd7\x95\xd6\xb9\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d.\n%.0s' 1 2 3 >"$work/hebrew.txt"
"$make" "$work/hebrew.zdcorpus" --rtl "$work/hebrew.txt" >"$tmp/hebrew.made" 2>&1 || fail "make_corpus_file: $(cat "$tmp/hebrew.made")"
ZD_SCENARIO_PHASE=hebrew ZD_SCENARIO_WORK=$work timeout -k 10 120 "$prog" "$work/hebrew.zdcorpus" >"$tmp/hebrew.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/hebrew.out" >&2
[ "$rc" -eq 0 ] || fail "hebrew: scenario exit status $rc"
grep -q "^PASS: the checks ran to their end" "$tmp/hebrew.out" || fail "hebrew: the scenario did not run to its end"

echo "results menus: right-click selection, copies (od, csv, xmllint), matching words, collocate pair search = concordance.py ($want), sorting dialog, pointed Hebrew terms"
exit 0
