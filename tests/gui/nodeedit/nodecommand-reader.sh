#!/usr/bin/env bash
# The reader with the sample dictionary: node commands handed to its document controller change
# nothing, and its node menu offers neither the output-order toggle nor administration items.
# usage: nodecommand-reader.sh <zd_nodecommand_scenario_reader> <sample.zddict>
app=zdReader
source "$(dirname "$0")/../section/common.sh"
check=nodecommand-reader
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_NODECOMMAND_SCENARIO=reader timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the reader's document stays clean" "reader run"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: no node command changed the document"
