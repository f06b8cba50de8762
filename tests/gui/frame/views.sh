#!/usr/bin/env bash
# The main frame with the sample dictionary: its two sections tabbed (the default) and side by
# side (preference off), each view kept as a screenshot in the given folder.
# usage: views.sh <zedra> <sample.zddict> <screenshot folder> <window-shot>
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2 out=$3 shot=$4
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$out"

"$shot" "$out/frame-tabbed.png" Zedra "$prog" --nouserinteraction "$tmp/sample.zddict" || fail "tabbed run"
grep -q 'Load time SetSelectedSection(0)' "$log" || fail "the section windows were not created"
grep -q 'Tab configured font size' "$log" || fail "no tab strip in the default (tabbed) view"
[ "$(get_conf UserInterface TabbedMode)" = "1" ] || fail "the tabbed preference was not stored"

# Preference off: a two-section dictionary stands side by side.
set_conf UserInterface TabbedMode 0
: > "$log"
"$shot" "$out/frame-sidebyside.png" Zedra "$prog" --nouserinteraction "$tmp/sample.zddict" || fail "side-by-side run"
grep -q 'Load time SetSelectedSection(0)' "$log" || fail "the section windows were not created again"
grep -q 'Tab configured font size' "$log" && fail "a tab strip in the side-by-side view"
echo "frame views: $out/frame-tabbed.png $out/frame-sidebyside.png"
