#!/usr/bin/env bash
# The cross-reference editor opened by tree menu "Add: References" on the sample's "bird" and
# closed with Escape: the first start checks that the new node goes again (and the entry stays
# unchanged), once more after a reference added and removed, then saves; the second start reads
# the saved file and finds no References element without a reference.
# usage: refescape.sh <zd_nodeaction_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=refescape
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_NODEACTION_SCENARIO=refescape timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"

ZD_NODEACTION_SCENARIO=refsaved timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the saved file holds no References element without a reference" "second run"
echo "cross-reference editor: an unused or emptied References node leaves the entry"
