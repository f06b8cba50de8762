#!/usr/bin/env bash
# The text-command menus of the editor on a copy of the sample: the tree's and the entry list's
# context menus and the controller's popup, with the desktop's opener replaced by a recording
# stand-in and the clipboard read back by xclip; AI commands against two misbehaving loopback
# servers (aiserver.py: one hangs, one answers garbage).
# usage: textcommands.sh <zd_textcommands_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=textcommands
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
command -v xclip >/dev/null || fail "xclip is needed to read the clipboard"
servers=()
stop_servers() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap stop_servers EXIT
for mode in hang garbage; do
  timeout -k 5 300 python3 "$(dirname "$0")/aiserver.py" $mode "$tmp/$mode.port" "$tmp/$mode.log" &
  servers+=($!)
done
for mode in hang garbage; do
  wait_until 100 "the $mode server's port" test -s "$tmp/$mode.port" || fail "the $mode server did not start"
done
shots=${ZD_SHOT_FOLDER:-$(dirname "$prog")/../gui/textcommands}
mkdir -p "$shots"
ZD_AI_HANG_PORT=$(cat "$tmp/hang.port") ZD_AI_GARBAGE_PORT=$(cat "$tmp/garbage.port") ZD_SHOT_FOLDER=$shots \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the text-command menus were checked" "run"
[ -s "$tmp/hang.log" ] || fail "the hanging server received no request"
echo "text commands: tree, entry list and popup menus checked; a hanging and a garbage AI server answered"
