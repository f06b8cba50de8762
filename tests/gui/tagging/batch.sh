#!/usr/bin/env bash
# The entry list's batch actions in the real editor, attended: SaveTagset into a file named in the
# real save dialog by typed keys must hold exactly the tagged IDs; LoadTagset from the real open
# dialog tags them again after Clear tags. Both dialogs are answered here, from outside.
# usage: batch.sh <zd_tagging_scenario> <sample.zddict>
check=tagging-batch
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
ZD_TAG_DIR="$tmp" ZD_TAG_SCENARIO=batch timeout -k 10 120 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$tmp" "$!"
checks_ran "$tmp/out" "$rc" "LoadTagset tagged the same entries again: 5" "run"
[ "$answered" -eq 2 ] || fail "$answered file dialogs answered, expected 2"
exit 0
