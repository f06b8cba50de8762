#!/usr/bin/env bash
# The F5 filter panel with the sample: F5 pressed, conditions ticked by a click on the tick box
# and by Space, Apply compared with xmllint's count over the sample's native XML, an exclusion,
# Unapply, Go to next, Auto-check's lines in the preview's error box, and structure changes listed
# after the next idle pass (one by the error check's DTD fix link, clicked in the report); then the
# flat check lists with "TreeSelectionList" off.
# usage: panel.sh <zd_filter_scenario> <sample.zddict> <sample.xml> <screenshot folder>
check=filtering-panel
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 xml=$3 shots=$4
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
count() { xmllint --xpath "$1" "$xml" 2>/dev/null || fail "xmllint could not count $1"; }
# The first section window shows the sample's first section.
export ZD_COUNT_ALL=$(count 'count(//Section[1]/Lemma)')
export ZD_COUNT_ANY=$(count 'count(//Section[1]/Lemma[.//References or .//Example])')
export ZD_COUNT_REFS=$(count 'count(//Section[1]/Lemma[.//References])')
export ZD_COUNT_NOREFS=$(count 'count(//Section[1]/Lemma[not(.//References)])')
export ZD_SHOTS=$shots
# A large main window, so that the panel's button column has room.
printf '[Window]\nmaximized=0\nx=0\ny=0\nwidth=1270\nheight=1000\n' >>"$conf"
ZD_FILTER_SCENARIO=trees timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the DTD fix link's new condition is listed in F5 after the next idle pass" "trees"

# The option set by hand as a second [Filter] group after the one the first run wrote: the store
# joins the two, so the program neither hangs at its exit nor loses the option.
grep -q '^\[Filter\]' "$conf" || fail "the first run wrote no [Filter] group"
printf '[Filter]\nTreeSelectionList=0\n' >>"$conf"
grep -qx 'TreeSelectionList=0' "$conf" || fail "the option could not be set"
ZD_FILTER_SCENARIO=lists timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
rc=$?; [ $rc -eq 0 ] || tail -40 "$log" >&2; checks_ran "$tmp/out2" $rc "a ticked list item filters like its tree row" "lists"
[ "$(grep -c '^\[Filter\]' "$conf")" -eq 1 ] || fail "the store kept two [Filter] groups"
grep -qx 'TreeSelectionList=0' "$conf" || fail "the joined [Filter] group lost the option"
exit 0
