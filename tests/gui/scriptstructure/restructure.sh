#!/usr/bin/env bash
# A user's script restructures the sample (every sense under a group of its own) or adds an element
# type with a list attribute and gives one sense a value; the windows show it, File > Save keeps it
# and the reopened file holds it. Without the structure right both scripts are refused and the
# document stays clean.
# usage: restructure.sh <zd_scriptstructure_scenario> <sample.zddict> <screenshot folder>
check=gui.scriptstructure.restructure
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
mkdir -p "$shots"
preseed_attended fonts
for mode in ${ZD_SCRIPTSTRUCTURE_MODES:-restructure structure}; do
  cp "$sample" "$tmp/$mode.zddict" || fail "no sample dictionary at $sample"
  ZD_SCRIPTSTRUCTURE_SCENARIO=$mode ZD_SCRIPTSTRUCTURE_FILE=$tmp/$mode.zddict ZD_SCRIPTSTRUCTURE_SHOTS=$shots \
    timeout -k 10 170 "$prog" >"$tmp/$mode.out" 2>&1
  checks_ran "$tmp/$mode.out" $? "the scenario ran to its end" "$mode run"
  cmp -s "$tmp/$mode.zddict" "$sample" && fail "$mode: the saved file is unchanged"
  ZD_SCRIPTSTRUCTURE_SCENARIO=reopened ZD_SCRIPTSTRUCTURE_FILE=$tmp/$mode.zddict \
    timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/$mode-reopened.out" 2>&1
  checks_ran "$tmp/$mode-reopened.out" $? "the scenario ran to its end" "$mode reopened run"
done
cp "$sample" "$tmp/noright.zddict"
ZD_SCRIPTSTRUCTURE_SCENARIO=noright ZD_SCRIPTSTRUCTURE_FILE=$tmp/noright.zddict \
  timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/noright.out" 2>&1
checks_ran "$tmp/noright.out" $? "the scenario ran to its end" "noright run"
cmp -s "$tmp/noright.zddict" "$sample" || fail "noright: the file changed"
exit 0
