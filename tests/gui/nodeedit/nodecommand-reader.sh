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
ZD_NODECOMMAND_SCENARIO=reader timeout 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out1" >&2
grep -q "^FAIL:" "$tmp/out1" && fail "a check of the reader run failed"
grep -q "^PASS: the reader's document stays clean" "$tmp/out1" || fail "the reader run did not reach its end"
[ "$rc" -eq 0 ] || fail "reader run: exit status $rc"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: no node command changed the document"
