#!/usr/bin/env bash
# Three entries of the sample tagged through Edit > Tag, then Edit > Tag (current section) >
# Filter tagged: the list shows exactly them; View tagged shows them in the preview; untagging
# and clearing follow. The similar-subtree filter, statistics page and Filter link of a sense.
# usage: sample.sh <zd_tagging_scenario> <sample.zddict>
check=tagging-sample
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_TAG_SCENARIO=sample timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the first form's Filter link filters both section windows" "run"
exit 0
