#!/usr/bin/env bash
# The dictionary dialogs without the structure right (an account without it in the editor, or the
# reader): Properties read-only, Sorting and Cross-reference types refused; the file stays as it was.
# usage: rights.sh <zd_dictrights_scenario[_reader]> <sample.zddict> [reader]
[ "$3" = reader ] && app=zdReader
source "$(dirname "$0")/../section/common.sh"
check=dictdialogs-rights
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "run"
cmp -s "$tmp/sample.zddict" "$tmp/original.zddict" || fail "the run changed the file"
echo "dictionary dialogs: refused without the structure right"
