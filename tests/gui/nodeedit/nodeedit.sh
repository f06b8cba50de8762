#!/usr/bin/env bash
# Node editing with the sample dictionary: the first start cuts a sense of one entry, pastes it
# into another through the tree's menu commands, deletes nodes answering the real question (No,
# Yes, Yes with "Don't show this again", then no question) and saves; the second start finds the
# sense in its new entry only and the deleted nodes gone.
# usage: nodeedit.sh <zd_nodeedit_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=nodeedit
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_NODEEDIT_SCENARIO=edit timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"
state=$(sed -n 's/^STATE \(.*\)$/\1/p' "$tmp/out1")
[ -n "$state" ] || fail "the first run named no state"
homonyms=$(sed -n 's/^HOMONYMS \(.*\)$/\1/p' "$tmp/out1")

ZD_NODEEDIT_SCENARIO=saved ZD_NODEEDIT_STATE="$state" ZD_NODEEDIT_HOMONYMS="$homonyms" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the deleted nodes stay deleted" "second run"
echo "node editing: $state kept across two starts"
