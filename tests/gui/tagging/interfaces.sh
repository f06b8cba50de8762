#!/usr/bin/env bash
# The named interfaces' commands that take a text, in the real editor, attended: the F3 search, a
# new entry (its dialog answered by a click) and the character tool; and the preview's tree-XML box.
# usage: interfaces.sh <zd_tagging_scenario> <sample.zddict>
check=tagging-interfaces
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
ZD_TAG_DIR="$tmp" ZD_TAG_SCENARIO=interfaces timeout -k 10 120 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
checks_ran "$tmp/out" "$rc" "switched off, the box goes" "run"
exit 0
