#!/usr/bin/env bash
# The entry tree with the sample dictionary: the first start selects an entry through its section
# window, checks the tree, drags with drag and drop off (the information box is answered) and on
# (moves land only where the structure allows), changes the entry in the tree and saves; the
# second start finds the entry's children in the order the first one saved.
# usage: tree.sh <zd_tree_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=tree
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_TREE_SCENARIO=edit timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"
[ "$(grep -c 'TreeCmd:10002_Node_Delete)' "$log")" = 1 ] || fail "Delete did not reach the delete command exactly once"
order=$(sed -n 's/^ORDER \(.*\)$/\1/p' "$tmp/out1")
[ -n "$order" ] || fail "the first run named no order"

ZD_TREE_SCENARIO=saved ZD_TREE_ORDER="$order" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "its children come back in the order saved" "second run"
echo "entry tree: $order kept across two starts"
