#!/usr/bin/env bash
# The sample's preview clicked and typed into for real (two style sets, edit in preview on): one
# editable rendering, the other rows refuse typing, a cross-reference click selects its entry; the
# About box; a toolbar, click or search script that runs only once the document is trusted; View >
# Toggle XML view and Format > Preview selected subtree from the menu; the snapshot bar's "Show all"
# and "Show Differences" (the snapshot's and the entry's texts read back from the viewer's columns).
# usage: previewclicks.sh <zd_previewclicks_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=previewclicks
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_PREVIEW_SHOTS=$shots timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the entry's long line wraps inside its column" "run"
echo "preview clicks: as a user meets them"
