#!/usr/bin/env bash
# The F12 overlay across an entry change and after its field's own edit: the overlay never writes
# text it did not show. A second start checks the saved file holds exactly the overlay's edit.
# usage: overlay.sh <zd_editsafety_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=overlay
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_EDITSAFETY_SCENARIO=overlay timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "File > Save leaves the document saved" "overlay run"
cp "$tmp/work.zddict" "$tmp/saved.zddict"
ZD_EDITSAFETY_SCENARIO=overlay-verify ZD_EDITSAFETY_ORIGINAL="$tmp/original.zddict" ZD_EDITSAFETY_SAVED="$tmp/saved.zddict" \
  timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "the saved file is the original with exactly these edits" "verify run"
exit 0
