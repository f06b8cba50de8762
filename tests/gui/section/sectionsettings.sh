#!/usr/bin/env bash
# The section window's settings commands with the sample, attended: the parser tools' rules shown
# in the tree labels, the snapshot, conversion-script and export settings dialogs (an export
# after OutputEntryID was switched on writes entry IDs), hidden attributes shown in F1, the
# snapshot toolbar's Settings link, a termbase's columns link; screenshots of each.
# usage: sectionsettings.sh <zd_sectionsettings_scenario> <sample.zddict> <shots folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
source "$(dirname "$0")/common.sh"
check=section-settings
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SETTINGS_SHOTS="$shots/sectionsettings" timeout -k 10 240 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the columns mode is on and its cell is lit" "settings commands"
echo "section settings commands: dialogs, F1 hidden attributes, links and parser matches held"
