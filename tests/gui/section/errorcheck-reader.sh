#!/usr/bin/env bash
# The reader's error check on the sample: the command id posted to its frame (it has no Dictionary
# menu), a report of eleven categories without fix links, and a forged whitespace repair link that
# changes nothing.
# usage: errorcheck-reader.sh <zd_links_scenario_reader> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
screen=1280x1024x24
app=zdReader
source "$(dirname "$0")/common.sh"
check=section-errorcheck-reader
prog=$1 sample=$2
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_LINKS_SCENARIO=errorcheck timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the error checks ran to their end" "run"
echo "the reader's error check held"
