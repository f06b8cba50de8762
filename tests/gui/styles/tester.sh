#!/usr/bin/env bash
# The stress tester on the styles mode, with rand seeded, for two seeds.
# usage: tester.sh <zd_styles_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=styles-tester
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
for seed in 3 4242; do
  ZD_STYLES_SCENARIO=tester ZD_STYLES_SEED=$seed timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
    >"$tmp/out$seed" 2>&1
  checks_ran "$tmp/out$seed" $? "the scenario ran to its end" "seed $seed"
done
echo "styles tester: ran without fault for both seeds"
