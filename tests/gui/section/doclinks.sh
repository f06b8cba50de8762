#!/usr/bin/env bash
# The document controller's links and the cross-reference command's check-out in the editor:
# node-menu filters reach the section window, a refused check-out opens nothing and changes
# nothing, an accepted one lets a reference be added; saved, then a second start checks the file.
# usage: doclinks.sh <zd_doclinks_scenario> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_DOCLINKS_STATE="$tmp/state"
ZD_DOCLINKS_SCENARIO=edit timeout -k 10 180 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "File > Save wrote the document" "editing run"
ZD_DOCLINKS_SCENARIO=reopen timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the reopened entry has the added cross-reference" "reopening run"
echo "document links and the cross-reference command's check-out held"
