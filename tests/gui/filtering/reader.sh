#!/usr/bin/env bash
# The reader with the sample: no tabs and no filter panel, F5 pressed or not; the entry list's
# "Current entry" quick filter and the command interface's entry-set quick filters work; a filter
# node action and the parser-match actions change nothing.
# usage: reader.sh <zd_filter_scenario_reader> <sample.zddict>
check=filtering-reader
app=zdReader
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_FILTER_SCENARIO=reader timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the parser-match actions change nothing in the reader" "reader"
exit 0
