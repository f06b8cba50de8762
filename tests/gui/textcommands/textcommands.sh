#!/usr/bin/env bash
# The text-command menus of the editor on a copy of the sample: the tree's and the entry list's
# context menus and the controller's popup, with the desktop's opener replaced by a recording
# stand-in and the clipboard read back by xclip.
# usage: textcommands.sh <zd_textcommands_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=textcommands
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
command -v xclip >/dev/null || fail "xclip is needed to read the clipboard"
timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the text-command menus were checked" "run"
echo "text commands: tree, entry list and popup menus checked"
