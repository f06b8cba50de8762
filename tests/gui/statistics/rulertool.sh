#!/usr/bin/env bash
# The ruler tool in the real editor on the two-section sample dictionary: opened from
# Dictionary > Ruler tool, its page's links followed with real clicks, a percentage typed on the
# Configure tab (and a text that is no number refused), a ruler exported and imported again
# through the desktop's file dialogs (answered here), then File > Save and the block read back;
# the saved file is then opened again and the tool shows the stored percentages.
# With "bar" the tool is opened from the element statistics page's command bar instead.
# usage: rulertool.sh <zd_rulertool_scenario> <sample.zddict> <folder for screenshots> [menu|bar]
source "$(dirname "$0")/../section/common.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3 open=${4:-menu}
check=statistics-rulertool-$open
mkdir -p "$shots"
work=$tmp/work
mkdir -p "$work"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SCENARIO_WORK=$work ZD_RULER_OPEN=$open ZD_RULER_SHOTS="$shots" timeout -k 10 200 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out1" "$rc" "the scenario ran to its end" "run"
[ "$answered" -eq 2 ] || fail "$answered file dialogs answered, expected 2"
# The saved file opened again: the tool shows what was stored.
ZD_SCENARIO_WORK=$work ZD_RULER_OPEN=reopen ZD_RULER_SHOTS="$shots" timeout -k 10 200 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out2" 2>&1
rc=$?
checks_ran "$tmp/out2" "$rc" "the scenario ran to its end" "reopen"
echo "ruler tool opened from the $open: links, percentages, CSV through the file dialogs, the saved block and the reopened file checked"
