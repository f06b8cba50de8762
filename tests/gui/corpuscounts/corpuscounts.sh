#!/usr/bin/env bash
# The corpus program's list exports under the virtual display (corpuscounts_scenario.cpp): word
# bigrams and the character list written through the File menu with the save dialog answered by
# typing, both equal to Python's recount.py on the same texts; an export cancelled with Escape in
# its progress dialog writes no file.
# usage: corpuscounts.sh <zd_corpuscounts_scenario> <make_debian_corpus.py> <recount.py>
check=corpuscounts
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
work=$tmp/work
mkdir -p "$work/out" "$HOME/Documents"
python3 "$2" build "$work/debian" --text-only 2>"$tmp/debian.err" || fail "the Debian texts could not be built: $(cat "$tmp/debian.err")"

# Presses Escape on the progress dialog ("Please wait...") of the cancelled export, again while it
# stays up, and leaves a mark for the scenario.
press_cancel() {
  local pid=$1 w
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$work/cancel-wanted" ] && [ ! -f "$work/answer" ]; then
      w=$(xdotool search --onlyvisible --pid "$pid" --name '^Please wait' 2>/dev/null | tail -n 1)
      if [ -n "$w" ]; then
        # The mark goes first: the scenario looks for it as soon as the export returns.
        touch "$work/cancel-pressed"
        focus_window "$w" 2>/dev/null
        xdotool key --window "$w" Escape 2>/dev/null
      fi
    fi
    # sound sleep: the poll's pause while the program runs (bounded by the program's own timeout)
    sleep 0.3
  done
}

ZD_SCENARIO_WORK=$work timeout -k 10 300 "$prog" >"$tmp/out" 2>&1 &
pid=$!
press_cancel "$pid" &
answer_file_dialogs "$work" "$pid"
wait
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"
[ "$answered" -eq 3 ] || fail "$answered file dialogs answered, expected 3"

mapfile -t args <"$work/texts.args"
# Only the bigrams are compared: the other sizes would take Python five times as long.
python3 "$3" --ngrams "$tmp/python" --only 2 "${args[@]}" || fail "recount.py --ngrams failed"
cmp -s "$work/out/bigrams.txt" "$tmp/python.word2" || fail "the word bigrams differ from Python's: $(diff "$work/out/bigrams.txt" "$tmp/python.word2" | head -5)"
python3 "$3" --charlist "${args[@]}" >"$tmp/python.chars" || fail "recount.py --charlist failed"
cmp -s "$work/out/characters.txt" "$tmp/python.chars" || fail "the character list differs from Python's: $(diff "$work/out/characters.txt" "$tmp/python.chars" | head -5)"
[ "$(head -c 3 "$work/out/characters.txt" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "the character list starts with a byte-order mark"
echo "corpus counts: word bigrams and the character list equal Python's; a cancelled export wrote nothing"
exit 0
