#!/usr/bin/env bash
# The Word integration window in the real editor, two starts over one configuration store: opened
# from the menu in the corner, kept open on a close request, dragged by its handle; then back at
# the dragged place after the restart, closed by the toggle with the preference stored off.
# usage: wordwindow.sh <zd_wordwindow_scenario>
source "$(dirname "$0")/../section/common.sh"
check=wordlink-wordwindow
prog=$1
export ZD_WORD_CONF=$conf
ZD_WORD_RUN=first timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "first run"
ZD_WORD_RUN=second timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
echo "Word window: menu, corner, close request, drag, restart and toggle checked"
