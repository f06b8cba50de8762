#!/usr/bin/env bash
# One window of the structure area at its opening size in the real editor on a 1280x1024 screen
# (layout_scenario.cpp): a copy of the sample opened, the window shown, its controls read back.
# usage: layout.sh <zd_layout_scenario> <sample.zddict> <window> <folder for the shots>
check=layout-$3
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 window=$3 shots=$4
preseed_attended fonts
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_LAYOUT_SCENARIO=$window ZD_SCENARIO_WORK=$shots timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out" 2>&1
rc=$?
grep "^LAYOUT:" "$tmp/out" >&2
checks_ran "$tmp/out" $rc "the scenario ran to its end" "$window run"
echo "layout: $window shows every control whole"
