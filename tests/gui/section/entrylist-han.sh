#!/usr/bin/env bash
# A headword in Han characters in the sample's entry list is drawn with fonts that have its glyphs
# (a CJK font is installed), not as the boxes of missing ones.
# usage: entrylist-han.sh <zd_entrylist_scenario> <sample.zddict>
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
grep -q . <<<"$(fc-list ':charset=4e2d' family)" || fail "no installed font has Han characters (scripts/install-deps installs one)"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_LIST_SCENARIO=han timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the Han headword is drawn" "run"
