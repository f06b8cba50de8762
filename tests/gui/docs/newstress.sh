#!/usr/bin/env bash
# File > New while the stress tester runs: its own dictionary, no question, its account logged on
# (the seeds give dictionaries with user management).
. "$(dirname "$0")/common.sh"
config=$3
preseed_attended fonts
for seed in 11 12; do
  echo "--- seed $seed" >&2
  timeout -k 10 120 "$prog" --stresstestenable 73519 --stresstestconfig "$config" --stresstestseed $seed \
    --stresstestthreads 1 >"$tmp/out" 2>&1
  checks_ran "$tmp/out" $? "the scenario ran to its end" "seed $seed"
done
exit 0
