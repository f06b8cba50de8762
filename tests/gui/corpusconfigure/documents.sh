#!/usr/bin/env bash
# Documents in the editor's corpus (corpusconfigure_scenario.cpp, run "documents") on a copy of the
# sample: a folder of web pages, a PDF and office files (made by make_documents.py) added through the
# configuration dialog; once their conversions ended, the matches per text equal concordance.py over
# the plain-text copies the conversions made.
# usage: documents.sh <scenario program> <sample.zddict> <source folder>
check=corpusdocuments
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 src=$3
preseed_attended fonts
work=$tmp/work
mkdir -p "$work/docs/pages" "$work/docs/office" "$work/docs/pdf"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
fixtures=$src/tests/fixtures/corpus
pdf=/usr/share/doc/debian-reference-en/docs/debian-reference.en.pdf
page=/usr/share/doc/debian-handbook/html/en-US/apt.html
[ -f "$pdf" ] && [ -f "$page" ] || fail "no Debian reference PDF or handbook page"
python3 "$fixtures/make_documents.py" "$tmp/made" >"$tmp/made.out" 2>&1 ||
  fail "make_documents.py failed: $(tail -3 "$tmp/made.out")"
grep -q office "$tmp/made/missing.txt" 2>/dev/null && fail "no office documents (soffice missing)"
cp "$tmp/made/pages/cp1252.html" "$page" "$work/docs/pages/" || fail "no pages"
cp "$tmp/made/office/reference."{docx,doc,rtf,odt} "$work/docs/office/" || fail "no office documents"
cp "$pdf" "$work/docs/pdf/reference.pdf"

ZD_CORPUS_SCENARIO=documents ZD_CORPUS_WORK="$work" \
  timeout -k 10 500 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the converted documents are searched" "documents run"
[ "$(wc -l <"$work/doc-counts.tsv")" -eq 7 ] || fail "$(wc -l <"$work/doc-counts.tsv") texts, expected 7"
wrong=
while IFS=$'\t' read -r name copy count; do
  [ -s "$copy" ] || fail "$name: no plain-text copy at $copy"
  want=$(python3 "$fixtures/concordance.py" --whole-word debian "$copy" utf-8 | wc -l)
  [ "$want" -gt 0 ] || fail "$name: the reference finds nothing in the copy"
  echo "$name: $count matches in the panel, the reference finds $want" >&2
  [ "$count" -eq "$want" ] || wrong="$wrong $name"
done <"$work/doc-counts.tsv"
[ -z "$wrong" ] || fail "the panel's counts differ from the reference for:$wrong"
echo "corpus documents: pages, PDF and office files searched once converted, counts equal the reference"
