#!/usr/bin/env bash
# The ruler tool in the real editor on the two-section sample dictionary: opened from
# Dictionary > Ruler tool, its page's links followed with real clicks, a percentage typed on the
# Configure tab (and a text that is no number refused), then File > Save and the block read back.
# usage: rulertool.sh <zd_rulertool_scenario> <sample.zddict> <folder for screenshots>
source "$(dirname "$0")/../section/common.sh"
check=statistics-rulertool
prog=$1 sample=$2 shots=$3
mkdir -p "$shots"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_RULER_SHOTS="$shots" timeout -k 10 200 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "run"
echo "ruler tool: links, percentages and the saved block checked"
