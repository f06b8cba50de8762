#!/usr/bin/env bash
# Node actions on the sample's "bank" [1]: the first start pastes a cut text with Ctrl+V, replaces a
# sense through "Replace with" and merges two senses answering the real question, then saves and
# writes the entry's native XML; the second start reads the saved file and compares the entry.
# usage: nodeaction.sh <zd_nodeaction_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=nodeaction
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_NODEACTION_SCENARIO=edit ZD_NODEACTION_XML="$tmp/entry.xml" timeout -k 10 150 "$prog" --nouserinteraction \
  "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"
entry=$(sed -n 's/^ENTRY \(.*\)$/\1/p' "$tmp/out1")
[ -n "$entry" ] || fail "the first run named no entry"

ZD_NODEACTION_SCENARIO=saved ZD_NODEACTION_ENTRY="$entry" ZD_NODEACTION_XML="$tmp/entry.xml" timeout -k 10 150 "$prog" \
  --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the entry read back has the native XML it had when saved" "second run"
echo "node actions: entry $entry kept across two starts"
