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
ZD_NODEEDIT_SCENARIO=reader timeout 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out1" >&2
grep -q "^FAIL:" "$tmp/out1" && fail "a check of the reader run failed"
grep -q "^PASS: the reader's document stays clean" "$tmp/out1" || fail "the reader run did not reach its end"
[ "$rc" -eq 0 ] || fail "reader run: exit status $rc"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: no node edit changed the document"
