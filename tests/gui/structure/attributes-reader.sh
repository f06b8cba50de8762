#!/usr/bin/env bash
# The reader with the sample: in the dialog opened by the command posted to its frame the attribute
# controls and the special-type ticks are disabled, and forced commands (the controller's two flag
# methods included) change nothing; the file stays as it was.
# usage: attributes-reader.sh <zd_attributes_scenario_reader> <sample.zddict> <screenshot folder>
app=zdReader
source "$(dirname "$0")/../section/common.sh"
check=structure-attributes-reader
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
mkdir -p "$shots"
ZD_ATTR_SCENARIO=reader ZD_ATTR_SHOTS="$shots" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "reader run"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: the attribute controls changed nothing"
