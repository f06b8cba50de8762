#!/usr/bin/env bash
# The preview's marks (selected node, reference frames, tagged and find borders, the superuser
# notice) in the real editor on the sample.
# usage: marks.sh <zd_previewmarks_scenario> <sample.zddict> <screenshot folder>
check=preview.marks
screen=1280x1024x24
source "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_PREVIEW_SHOTS=$shots timeout -k 10 300 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
exit 0
