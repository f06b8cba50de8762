#!/usr/bin/env bash
# Move to other section in the real editor, attended: a real right click on a homonym's row, the
# entry-list menu's item, the section picked in the real chooser; File > Save and the file read
# fresh by the scenario itself.
# usage: move.sh <zd_tagging_scenario> <sample.zddict>
check=tagging-move
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
ZD_TAG_DIR="$tmp" ZD_TAG_SCENARIO=move timeout -k 10 120 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the file read fresh after the walk equals the document in memory" "run"
exit 0
