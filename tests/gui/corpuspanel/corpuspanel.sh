#!/usr/bin/env bash
# The editor's F6 corpus panel (corpuspanel_scenario.cpp) on a copy of the sample: a large English
# text and an Arabic page of the Debian handbook in its English section's corpus. The expected
# figures come from the Python references (concordance.py, recount.py); the save dialog of
# "Save wordlist" is answered here by typing the path. A second run checks the saved examples.
# usage: corpuspanel.sh <scenario program> <sample.zddict> <source folder> <screenshot folder>
check=corpuspanel
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 src=$3 shots=$4
preseed_attended fonts
work=$tmp/work
mkdir -p "$work/texts" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
fixtures=$src/tests/fixtures/corpus

# A text long enough that the search is seen running: a "house" every 250th line.
python3 - "$work/texts/house.txt" <<'PY' || fail "could not write the English text"
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for i in range(1500000):
        if i % 250 == 0:
            f.write(f"The old house number {i} stood by the road. It had a red door.\n")
        else:
            f.write(f"Some other words fill line {i} of this text, one after another.\n")
PY
python3 "$fixtures/make_debian_corpus.py" build "$tmp/debian" --text-only >"$tmp/debian.out" 2>&1 ||
  fail "the Debian fixture could not be built: $(tail -3 "$tmp/debian.out")"
arabic=$(ls "$tmp"/debian/handbook-text/ar-MA/*.txt 2>/dev/null | head -1)
[ -n "$arabic" ] || fail "no Arabic text in the Debian fixture"
cp "$arabic" "$work/texts/arabic.txt"
python3 "$fixtures/concordance.py" --whole-word house "$work/texts/house.txt" utf-8 | wc -l >"$work/house.count"
# Forty more names of the English text (hard links), so that the search runs long enough to be
# watched, paused and resumed.
for i in $(seq 1 40); do ln "$work/texts/house.txt" "$work/texts/house-$i.txt" || fail "no link $i"; done
# The Arabic text's most frequent word in Arabic letters, of at least three.
python3 "$fixtures/recount.py" "$work/texts/arabic.txt" utf-8 | python3 -c '
import sys, regex
for line in sys.stdin:
    word = line.rsplit(",", 1)[0]
    if len(word) >= 3 and regex.fullmatch(r"\p{Arabic}+", word):
        sys.stdout.write(word)
        break' >"$work/arabic.word"
[ -s "$work/arabic.word" ] || fail "no Arabic word in the Arabic text"
python3 "$fixtures/recount.py" "$work/texts/house.txt" utf-8 "$work/texts/arabic.txt" utf-8 >"$work/expected-wordlist.txt"

ZD_CORPUS_SCENARIO=panel ZD_CORPUS_WORK="$work" \
  timeout -k 10 300 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out1" "$rc" "File > Save leaves the document clean" "panel run"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
cmp -s "$work/Wordlist.txt" "$work/expected-wordlist.txt" ||
  fail "the saved word list differs from recount.py's: $(diff "$work/Wordlist.txt" "$work/expected-wordlist.txt" | head -5)"
python3 -c "import sys; open(sys.argv[1], 'rb').read().decode('utf-8')" "$work/Wordlist.txt" ||
  fail "the saved word list is not valid UTF-8"
cp "$work/corpuspanel-arabic.png" "$shots/" 2>/dev/null || fail "no screenshot of the Arabic lines"
ZD_CORPUS_SCENARIO=reopen ZD_CORPUS_WORK="$work" \
  timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the reopened file holds both usage examples with their source" "reopening run"
echo "corpus panel: live rows, pause, sampling, copy, auto-search, examples saved, word list, mirrored Arabic held"
