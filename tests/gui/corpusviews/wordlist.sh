#!/usr/bin/env bash
# The corpus program's word list tab (wordlist_scenario.cpp) on the Debian corpus file made by
# make_corpus_file: the grid's first 1,000 rows, the saved file and a list of three chosen texts
# against recount.py; the saved file's counts add up to the status line's tokens; no byte-order
# mark. The save dialog is answered from outside (filedialogs.sh).
# usage: wordlist.sh <scenario program> <fixtures folder> <make_corpus_file>
check=corpuswordlist
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 fixtures=$2 make=$3
command -v xclip >/dev/null || fail "xclip is not installed (scripts/install-deps)"
work=$tmp/work
mkdir -p "$work" "$HOME/Documents"
python3 "$fixtures/make_debian_corpus.py" build "$work/debian" --text-only >"$tmp/debian.out" 2>&1 ||
  fail "the Debian texts could not be built: $(tail -3 "$tmp/debian.out")"
"$make" "$work/debian.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"

ZD_SCENARIO_WORK=$work timeout -k 10 300 "$prog" "$work/debian.zdcorpus" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the checks ran to their end" "word list"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"

args=()
while IFS=$'\t' read -r rel enc; do args+=("$work/debian/$rel" "$enc"); done <"$work/debian/manifest.tsv"
python3 "$fixtures/recount.py" "${args[@]}" >"$work/python.txt" || fail "recount.py failed"
head -1000 "$work/python.txt" | cmp -s - "$work/grid.txt" ||
  fail "the grid's first rows differ from recount.py's: $(diff <(head -1000 "$work/python.txt") "$work/grid.txt" | head -4)"
cmp -s "$work/python.txt" "$work/saved.txt" ||
  fail "the saved list differs from recount.py's: $(diff "$work/python.txt" "$work/saved.txt" | head -4)"
[ "$(head -c3 "$work/saved.txt" | xxd -p)" != "efbbbf" ] || fail "the saved list begins with a byte-order mark"
# The counts add up to the tokens of the status line (a reader splits at the last comma).
sum=$(awk -F, '{ total += $NF } END { printf "%d", total }' "$work/saved.txt")
tokens=$(sed -n 's/.*| [^|]*: \([0-9,]*\) | TTR.*/\1/p' "$work/status.txt" | tr -d ,)
[ -n "$tokens" ] && [ "$sum" = "$tokens" ] || fail "the saved counts add up to $sum, the status line says '$tokens': $(cat "$work/status.txt")"

three=()
while IFS=$'\t' read -r path enc; do three+=("$path" "$enc"); done <"$work/three-files.txt"
python3 "$fixtures/recount.py" --texts "${three[@]}" >"$work/python-three.txt" || fail "recount.py --texts failed"
cmp -s "$work/python-three.txt" "$work/three.txt" ||
  fail "the list of three texts differs from recount.py's: $(diff "$work/python-three.txt" "$work/three.txt" | head -4)"
echo "word list tab: Tools > Wordlist, grid and saved file equal to recount.py, context menu, font, three texts, close while counting"
exit 0
