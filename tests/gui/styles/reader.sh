#!/usr/bin/env bash
# The reader with the sample: the styles command posted to its frame opens the dialog read-only and
# a forced change is refused; the file stays as it was.
# usage: reader.sh <zd_styles_scenario_reader> <sample.zddict>
app=zdReader
source "$(dirname "$0")/../section/common.sh"
check=styles-reader
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_STYLES_SCENARIO=reader timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "reader run"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: the styles dialog changed nothing"
