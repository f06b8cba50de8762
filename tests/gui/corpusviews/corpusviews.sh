#!/usr/bin/env bash
# The corpus program's texts list (corpusviews_scenario.cpp) on corpus files made by
# make_corpus_file: the Debian texts, whose figures read back from the grid must equal Python's
# counts (recount.py's words), then saved, reopened and checked again; a small corpus with a
# deleted source and an HTML page; five texts, two removed together, saved and reopened; and the
# program under the converter's name.
# usage: corpusviews.sh <scenario program> <fixtures folder> <make_corpus_file> <screenshot folder>
check=corpusviews
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 fixtures=$2 make=$3 shots=$4
work=$tmp/work
mkdir -p "$work" "$shots" "$HOME/Documents"
python3 "$fixtures/make_debian_corpus.py" build "$work/debian" --text-only >"$tmp/debian.out" 2>&1 ||
  fail "the Debian texts could not be built: $(tail -3 "$tmp/debian.out")"
"$make" "$work/debian.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
cut -f1 "$work/debian/manifest.tsv" | sed "s|^|$work/debian/|" >"$work/expected.txt"

run() {  # run <phase> <program> [<corpus file>]
  ZD_SCENARIO_PHASE=$1 ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$shots timeout -k 10 300 "$2" ${3:+"$3"} >"$tmp/$1.out" 2>&1
  local rc=$?
  grep -E "^(PASS|FAIL):" "$tmp/$1.out" >&2
  [ "$rc" -eq 0 ] || fail "$1: scenario exit status $rc"
  grep -q "^PASS: the checks ran to their end" "$tmp/$1.out" || fail "$1: the scenario did not run to its end"
}

run first "$prog" "$work/debian.zdcorpus"
# The figures the grid showed, against Python's: bytes on disk, recount.py's words, the decoded
# characters in UTF-16 units; the ratio in single precision as the program computes it.
python3 - "$fixtures" "$work/debian/manifest.tsv" "$work/debian" "$work/grid.tsv" <<'PY' || fail "the figures differ from Python's"
import collections, os, struct, sys
sys.path.insert(0, sys.argv[1])
import recount
f32 = lambda x: struct.unpack("f", struct.pack("f", x))[0]
enc = {}
for line in open(sys.argv[2], encoding="utf-8"):
    rel, e = line.rstrip("\n").split("\t")
    enc[os.path.join(sys.argv[3], rel)] = e
bad = 0
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[4], encoding="utf-8")]
assert len(rows) == len(enc), (len(rows), len(enc))
for path, *cells in rows:
    text = recount.decoded(path, enc[path])
    words = collections.Counter(recount.WORD.findall(text))
    types, tokens = len(words), sum(words.values())
    ttr = f32(f32(f32(types) * 100.0) / f32(tokens)) if tokens else 0.0
    # Characters are UTF-16 units, as the stored figures count them (one above U+FFFF counts two).
    units, distinct = recount.utf16_units(text)
    want = [f"{os.path.getsize(path):,}", f"{types:,}", f"{tokens:,}", "%.1f" % ttr, f"{units:,}", f"{distinct:,}"]
    if cells != want:
        bad += 1
        if bad <= 5:
            print(f"{path}: grid {cells}, Python {want}", file=sys.stderr)
print(f"{len(rows)} texts compared, {bad} differ", file=sys.stderr)
sys.exit(1 if bad else 0)
PY

run reopen "$prog" "$work/debian.zdcorpus"

# A kept text, one whose source goes before the start, an HTML page the program converts.
mkdir -p "$work/states"
head -c 20000 "$work/debian/$(head -1 "$work/debian/manifest.tsv" | cut -f1)" >"$work/states/kept.txt"
echo "soon gone" >"$work/states/gone.txt"
printf '<html><body><p>A page</p></body></html>\n' >"$work/states/page.html"
"$make" "$work/states.zdcorpus" "$work/states/kept.txt" "$work/states/gone.txt" "$work/states/page.html" \
  >"$tmp/states.made" 2>&1 || fail "make_corpus_file: $(cat "$tmp/states.made")"
printf '%s\n' "$work/states/kept.txt" "$work/states/gone.txt" "$work/states/page.html" >"$work/states.txt"
rm "$work/states/gone.txt"
cp "$work/states.zdcorpus" "$work/convert.zdcorpus"
run states "$prog" "$work/states.zdcorpus"

# Five texts, two of them removed together and the corpus saved, then opened again.
mkdir -p "$work/five"
for i in 1 2 3 4 5; do echo "words of text $i" >"$work/five/text$i.txt"; done
printf "$work/five/text%s.txt\n" 1 2 3 4 5 >"$work/five.txt"
"$make" "$work/five.zdcorpus" $(cat "$work/five.txt") >"$tmp/five.made" 2>&1 || fail "make_corpus_file: $(cat "$tmp/five.made")"
run remove "$prog" "$work/five.zdcorpus"
run removed "$prog" "$work/five.zdcorpus"

ln -s "$(readlink -f "$prog")" "$tmp/zdconvert"
run converter "$tmp/zdconvert" "$work/convert.zdcorpus"

# The context menu: texts in folders a/, ab/, a/b/ and c/ (a page among them), two more files
# for the clipboard, and a stand-in terminal on PATH that records the folder it starts in.
m=$work/m
mkdir -p "$m/a/b" "$m/ab" "$m/c" "$m/new" "$tmp/bin"
for f in a/1.txt a/2.txt ab/3.txt a/b/4.txt c/5.txt new/{6..16}.txt; do echo "words of $f" >"$m/$f"; done
printf '<html><body><p>Alpha beta gamma, alpha beta.</p><p>Delta</p></body></html>\n' >"$m/c/page.html"
"$make" "$work/menu.zdcorpus" "$m/a/1.txt" "$m/a/2.txt" "$m/ab/3.txt" "$m/a/b/4.txt" "$m/c/5.txt" "$m/c/page.html" \
  >"$tmp/menu.made" 2>&1 || fail "make_corpus_file: $(cat "$tmp/menu.made")"
printf '#!/bin/sh\npwd -P >"%s.tmp" && mv "%s.tmp" "%s"\n' "$work/terminal.cwd" "$work/terminal.cwd" "$work/terminal.cwd" >"$tmp/bin/xterm"
chmod +x "$tmp/bin/xterm"
PATH="$tmp/bin:$PATH" run menu "$prog" "$work/menu.zdcorpus"
# The page's figures after the reset, against Python's count of its new converted copy.
python3 - "$fixtures" "$work/page.copy" <<'PY' || fail "the page's figures after the reset differ from Python's"
import collections, sys
sys.path.insert(0, sys.argv[1])
import recount
path, types, tokens = open(sys.argv[2], encoding="utf-8").read().rstrip("\n").split("\t")
words = collections.Counter(recount.WORD.findall(recount.decoded(path, "utf-8")))
want = (f"{len(words):,}", f"{sum(words.values()):,}")
if (types, tokens) != want:
    print(f"{path}: grid {types} {tokens}, Python {want}", file=sys.stderr)
    sys.exit(1)
PY
for shot in texts-font texts-states; do
  [ -f "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "corpus texts list: rows, figures equal to Python's, Ctrl+A, direction click, font, save and reopen, file states, converter title, context menu"
# Texts to add through the panel: plain, Hebrew, Arabic, Persian, a long plain head with a Greek
# tail, an HTML page, a subfolder, and a link back to the top that the walk must not follow.
add=$work/add
mkdir -p "$add/sub"
head -c 3000 "$work/debian/$(head -1 "$work/debian/manifest.tsv" | cut -f1)" | tr -cd '\11\12\15\40-\176' >"$add/latin.txt"
python3 - "$add" <<'PY'
import sys
d = sys.argv[1]
open(f"{d}/he.txt", "w", encoding="utf-8").write("שלום עולם, זהו טקסט בעברית.\n" * 20)
open(f"{d}/ar.txt", "w", encoding="utf-8").write("مرحبا بالعالم، هذا نص عربي.\n" * 20)
open(f"{d}/fa.txt", "w", encoding="utf-8").write("این یک متن فارسی است با پچ ژ گ.\n" * 20)
open(f"{d}/sub/greektail.txt", "w", encoding="utf-8").write("a" * 40960 + "καλημέρα κόσμε\n")
open(f"{d}/sub/page.html", "w", encoding="utf-8").write("<html><head><title>Page</title></head><body><p>words</p></body></html>\n")
PY
ln -s .. "$add/sub/loop"
find "$add" -name '*.txt' | LC_ALL=C sort >"$work/find-txt.txt"
find "$add" \( -name '*.txt' -o -name '*.pdf' -o -name '*.htm' -o -name '*.html' -o -name '*.doc' -o -name '*.docx' \
  -o -name '*.rtf' -o -name '*.mobi' -o -name '*.chm' -o -name '*.epub' -o -name '*.odt' -o -name '*.fb2' -o -name '*.srt' \) |
  LC_ALL=C sort >"$work/find-all.txt"
find "$add/sub" -type f | LC_ALL=C sort >"$work/find-sub.txt"
# A fresh configuration, so that the program starts on a new, empty corpus rather than the last file.
mkdir -p "$tmp/fresh/Documents"
HOME=$tmp/fresh XDG_CONFIG_HOME=$tmp/fresh/.config run addtexts "$prog"

# 2,000 small texts for an import cancelled part way.
mkdir -p "$work/many"
python3 -c 'import sys
for i in range(1, 2001):
    with open("%s/t%04d.txt" % (sys.argv[1], i), "w") as f:
        f.writelines("text %04d line %d\n" % (i, n) for n in range(1, 1001))' "$work/many"
find "$work/many" -name '*.txt' | LC_ALL=C sort >"$work/find-many.txt"
# A folder of 10,001 files, one more than a drop adds without asking.
mkdir -p "$work/huge"
python3 -c 'import os, sys
for i in range(10001):
    open(os.path.join(sys.argv[1], "h%05d.txt" % i), "w").write("x\n")' "$work/huge"
mkdir -p "$tmp/fresh2/Documents"
# Its file choosers (Add three times, Save As of the 10,001 dropped texts) answered from outside.
HOME=$tmp/fresh2 XDG_CONFIG_HOME=$tmp/fresh2/.config ZD_SCENARIO_PHASE=cancel ZD_SCENARIO_WORK=$work \
  ZD_SCENARIO_SHOTS=$shots timeout -k 10 300 "$prog" >"$tmp/cancel.out" 2>&1 &
answer_file_dialogs "$work" $!
grep -E "^(PASS|FAIL):" "$tmp/cancel.out" >&2
[ "$rc" -eq 0 ] || fail "cancel: scenario exit status $rc"
grep -q "^PASS: the checks ran to their end" "$tmp/cancel.out" || fail "cancel: the scenario did not run to its end"
[ "$answered" -eq 4 ] || fail "cancel: $answered file dialogs answered, expected 4"
HOME=$tmp/fresh2 XDG_CONFIG_HOME=$tmp/fresh2/.config run hugereopen "$prog" "$work/huge.zdcorpus"

for shot in texts-font texts-states texts-added; do
  [ -f "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "corpus texts list: rows, figures equal to Python's, Ctrl+A, direction click, font, save and reopen, file states, converter title, texts added, language and encoding chosen, removed, dropped, an import cancelled, a large drop asking first, saved and reopened"
exit 0
