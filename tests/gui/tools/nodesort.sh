#!/usr/bin/env bash
# Tools > Auto-sort elements: a dry run with tags, the real run, Save; a second start checks the
# saved file.
# usage: nodesort.sh <zd_nodesort_scenario> <sample.zddict> <shots folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=nodesort
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
mkdir -p "$shots"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_NODESORT_STATE="$tmp/state" ZD_NODESORT_SHOTS="$shots"
ZD_NODESORT_RUN=sort timeout -k 10 90 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "File > Save leaves the document clean" "sort run"
ZD_NODESORT_RUN=reopen timeout -k 10 60 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the reopened file holds the sorted senses" "reopening run"
echo "node sort: dry run tagged, real run sorted, saved and reopened"
