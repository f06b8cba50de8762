#!/usr/bin/env bash
# The structure dialog's stress tester on the real dialog, with rand seeded: it changes rows and
# tabs and ends the dialog with OK within bounded ticks, for two seeds.
# usage: tester.sh <zd_structure_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=structure-tester
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
for seed in 7 12345; do
  ZD_STRUCTURE_SCENARIO=tester ZD_STRUCTURE_SEED=$seed timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
    >"$tmp/out$seed" 2>&1
  checks_ran "$tmp/out$seed" $? "the scenario ran to its end" "seed $seed"
done
echo "structure tester: ended the dialog for both seeds"
