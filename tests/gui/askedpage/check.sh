#!/usr/bin/env bash
# The asked-page checks with the two-section sample, run without user interaction.
# usage: check.sh <zd_askedpage_scenario> <sample.zddict>
check=askedpage
screen=1280x1024x24
source "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
exit 0
