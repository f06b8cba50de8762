#!/usr/bin/env bash
# The reader with the sample dictionary: its node menu offers no editing item, and the editing
# keys and node commands typed or sent in its tree leave the document clean.
# usage: reader.sh <zd_nodeedit_scenario_reader> <sample.zddict>
app=zdReader
source "$(dirname "$0")/../section/common.sh"
check=nodeedit-reader
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_NODEEDIT_SCENARIO=reader timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the reader's document stays clean" "reader run"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: no node edit changed the document"
