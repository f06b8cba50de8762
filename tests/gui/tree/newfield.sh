#!/usr/bin/env bash
# The section window's new-translation command with the sample dictionary: the sense and the
# translation it makes, two levels below the entry, end selected in the tree and shown in F1
# (a screenshot of the section window is kept beside the other window shots).
# usage: newfield.sh <zd_tree_scenario> <sample.zddict> <shots folder>
source "$(dirname "$0")/../section/common.sh"
check=tree-newfield
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_TREE_SCENARIO=newfield ZD_TREE_SHOTS="$shots" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the new field is selected" "new field"
exit 0
