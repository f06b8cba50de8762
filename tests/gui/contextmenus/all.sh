#!/usr/bin/env bash
# Every item of the editor's context menus (tree node menus of each node kind, the tree's settings
# menu, the entry list, the notebook tabs, the preview configuration and the quick settings) chosen
# in an attended run on a copy of the sample: each does its job, asks, says that it is not
# available in this version or is disabled, as the scenario's table expects; modal dialogs are
# recorded and closed by a hook. A run checks the menus whose names begin with <menus> (all without).
# usage: all.sh <zd_contextmenus_scenario> <sample.zddict> [<menus>]
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=contextmenus-all
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
export ZD_CONTEXTMENUS_ONLY="${3:-}"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
preseed_attended
# The desktop's opener: a stand-in that notes each address it is asked to open.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$tmp/opened" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH" ZD_OPENED_LOG="$tmp/opened"
timeout -k 10 880 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
last="every context menu was checked"
grep -q "^PASS: $last" "$tmp/out" || tail -n 30 "$tmp/out" >&2
checks_ran "$tmp/out" $rc "$last" "run"
# The toolkit refuses an image on a check item, with a warning on the program's error output.
grep -q "gtk_image_menu_item_set_image" "$tmp/out" && fail "a check menu item was given an image"
exit 0
