#!/usr/bin/env bash
# The batch field tools through the Tools menu: Copy field typed, cancelled part-way and run
# again, saved; a second start checks the saved file.
# usage: fieldtools.sh <zd_fieldtools_scenario> <sample.zddict> <shots folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=fieldtools
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
mkdir -p "$shots"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_FIELDTOOLS_STATE="$tmp/state" ZD_FIELDTOOLS_SHOTS="$shots"
ZD_FIELDTOOLS_RUN=copy timeout -k 10 90 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "File > Save leaves the document clean" "copy run"
ZD_FIELDTOOLS_RUN=reopen timeout -k 10 60 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the reopened file holds every copied value" "reopening run"
echo "field tools: copy field typed, cancelled, finished, saved and reopened"
