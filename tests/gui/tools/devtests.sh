#!/usr/bin/env bash
# The developer test commands through the Tools menu (devtests_scenario.cpp): without the stress
# tests their rows are absent; with them the unit tests, the cache reset, the bulk export over a
# folder holding the sample (its two style sets; its text outputs compared by cmp with the core's
# own text export of the same document, its HTML parsed by html5lib, a second run rewriting
# nothing), the before/after test, the memory waste, the random elements, the benchmarks, WORD2HTML
# and the client conversions on the file and on a database (five confirmations).
# usage: devtests.sh <scenario program> <sample.zddict> <screenshot folder>
check=devtests
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
preseed_attended fonts
work=$tmp/work
# No folder below the input folder: the desktop's folder chooser would take the first one.
mkdir -p "$work/in" "$work/out" "$work/ba" "$shots"
cp "$sample" "$work/in/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$work/ba/sample.zddict"
cp "$sample" "$work/open.zddict"
ZD_DEVTESTS=plain timeout -k 10 120 "$prog" --nouserinteraction >"$tmp/plain.out" 2>&1
checks_ran "$tmp/plain.out" $? "the plain run is complete" "plain run"
# WORD2HTML's test document, written by the office suite from a page with bold and italic words.
mkdir -p "$work/word"
printf '<html><body><p><b>bold</b> plain <i>slanted</i></p></body></html>' >"$work/word/smalltest.html"
soffice -env:UserInstallation="file://$tmp/office-profile" --headless --norestore '--infilter=HTML (StarWriter)' \
  --convert-to 'docx:MS Word 2007 XML' --outdir "$work/word" "$work/word/smalltest.html" >"$tmp/soffice.out" 2>&1
[ -s "$work/word/smalltest.docx" ] || fail "the office suite wrote no smalltest.docx: $(cat "$tmp/soffice.out")"
# The bulk test's folders are typed into the folder choosers of its OPTIONS dialog.
ZD_DEVTESTS=stress ZD_DEVTESTS_WORK="$work" ZD_DEVTESTS_WORD="$work/word" ZD_DEVTESTS_DB="$work/client.sqlite" ZD_DEVTESTS_IN="$work/in" ZD_DEVTESTS_OUT="$work/out" \
  ZD_DEVTESTS_BA="$work/ba/" ZD_DEVTESTS_FILE="$work/open.zddict" ZD_DEVTESTS_SHOTS="$shots" \
  timeout -k 10 380 "$prog" --nouserinteraction --stresstestenable 73519 >"$tmp/stress.out" 2>&1 &
answer_file_dialogs "$work" $!
checks_ran "$tmp/stress.out" "$rc" "the developer test commands ran through the Tools menu" "stress run"
[ "$answered" -eq 2 ] || fail "$answered folder choosers answered, expected 2"
# The mask 65 with the sample's two style sets: four text files per set, their names carrying
# the set's number and the letters.
n=$(find "$work/out" -name 'sample.zddict_([12])_#000000??#_*.txt' | wc -l)
[ "$n" -eq 8 ] || fail "$n text outputs, expected 8: $(ls "$work/out")"
for set in 1 2; do
  for name in u-dnexa u~dnexa u-dnexA u~dnexA; do
    ls "$work/out"/*"_($set)_#"*"#_$name.txt" >/dev/null 2>&1 || fail "no text output of set $set with the letters $name"
  done
done
# Each text output equals the core's text export of the same document made directly.
for set in 1 2; do
  cmp -s "$work/out/sample.zddict_(${set})_#00000000#_u-dnexa.txt" "$work/out/direct_${set}_0.txt" ||
    fail "the bulk text output of style set $set with no options differs from the direct export"
  cmp -s "$work/out/sample.zddict_(${set})_#00000041#_u~dnexA.txt" "$work/out/direct_${set}_65.txt" ||
    fail "the bulk text output of style set $set with the options 65 differs from the direct export"
done
# The second run rewrote nothing: every output is older than the first run's mark.
newer=$(find "$work/out" -name 'sample.zddict_*' -newer "$work/out/first.done" | head -n 3)
[ -z "$newer" ] || fail "the second bulk run rewrote $newer"
html=$(find "$work/out" -name '*.html' | wc -l)
[ "$html" -ge 4 ] || fail "$html HTML outputs"
# The Debian interpreter, which has html5lib (scripts/install-deps).
/usr/bin/python3 - "$work/out" <<'PY' || fail "an HTML output does not parse with html5lib"
import glob, sys, html5lib
files = glob.glob(sys.argv[1] + "/*.html")
assert files, "no HTML outputs"
for f in files:
    doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(f, "rb").read())
    assert doc.find(".//body") is not None, f
PY
[ -s "$work/ba/after/sample.zddict(1).txt" ] && [ -s "$work/ba/after/sample.zddict(2).txt" ] || fail "the before/after test wrote no text file: $(ls "$work/ba/after")"
grep -q '<b>bold</b> plain <i>slanted</i>' "$work/word/_smalltest_out.html" ||
  fail "WORD2HTML's output lacks the formatting tags: $(head -c 300 "$work/word/_smalltest_out.html")"
[ -s "$shots/bulkexport-options.png" ] || fail "no screenshot bulkexport-options.png"
[ -s "$shots/client-conversions.png" ] || fail "no screenshot client-conversions.png"
echo "developer tests: rows by condition, unit tests, cache reset, bulk and before/after exports, memory, random elements"
