#!/usr/bin/env bash
# Node commands through the document controller with the sample dictionary: the first start adds
# and deletes through edit objects handed to the controller, opens the cross-reference editor by a
# double-click, toggles examples in the output order, gives a sense a new ID and saves; the second
# start finds all of it in the saved file.
# usage: nodecommand.sh <zd_nodecommand_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=nodecommand
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_NODECOMMAND_SCENARIO=edit timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"
state=$(sed -n 's/^STATE \(.*\)$/\1/p' "$tmp/out1")
oldid=$(sed -n 's/^OLDID \(.*\)$/\1/p' "$tmp/out1")
[ -n "$state" ] && [ -n "$oldid" ] || fail "the first run named no state"

ZD_NODECOMMAND_SCENARIO=saved ZD_NODECOMMAND_STATE="$state" ZD_NODECOMMAND_OLDID="$oldid" timeout -k 10 150 "$prog" \
  --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the output order keeps the toggled examples" "second run"
echo "node commands: $state kept across two starts"
