#!/usr/bin/env bash
# Reverses three entries of the sample through the reversal dialog (answered with real clicks),
# pastes a corpus example that xclip put on the clipboard, adds one from a script, saves; a second
# start checks that the saved file holds all of it.
# usage: reverse-save-reopen.sh <zd_reversal_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=reversal
prog=$1 sample=$2
command -v xclip >/dev/null || fail "xclip is not installed (scripts/install-deps)"
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
# Nothing else may ask during the attended run.
preseed_attended fonts

# The corpus program's example text, put on the clipboard by another program.
printf '%s' '<zdCorpus><sentence>The bird &amp; the &lt;cat&gt; sang.<source>Field notes</source></sentence></zdCorpus>' \
  >"$tmp/clip.txt"
xclip -quiet -selection clipboard -i "$tmp/clip.txt" >/dev/null 2>&1 &
clip=$!
trap 'kill "$clip" 2>/dev/null; rm -rf "$tmp"' EXIT
sleep 0.5
[ "$(xclip -selection clipboard -o 2>/dev/null)" = "$(cat "$tmp/clip.txt")" ] || fail "xclip did not take the clipboard"

ZD_REVERSAL_SCENARIO=edit timeout -k 10 170 "$prog" "$tmp/work.zddict" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "File > Save leaves the document saved" "edit run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"

ZD_REVERSAL_SCENARIO=verify timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "unattended: Entry > Reverse changes nothing" "verify run"
exit 0
