#!/usr/bin/env bash
# The reader with the sample: the Lists, Entities and Masks tabs of the dialog opened by the command
# posted to its frame change nothing, and file loads are refused before any file is asked for; the
# file stays as it was.
# usage: lists-reader.sh <zd_lists_scenario_reader> <sample.zddict> <screenshot folder>
app=zdReader
source "$(dirname "$0")/../section/common.sh"
check=structure-lists-reader
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
mkdir -p "$shots"
ZD_LISTS_SHOTS="$shots" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "reader run"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the reader changed the file"
echo "reader: the lists, entities and masks changed nothing"
