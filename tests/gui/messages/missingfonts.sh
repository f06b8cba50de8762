#!/usr/bin/env bash
# Opens a dictionary whose styles name a font the system lacks: the missing-fonts box is answered
# with "Don't show this again" ticked, and opening the dictionary again shows no box.
# Arguments: the scenario program and the samples folder.
check=gui.messages.missingfonts
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
# The missing-fonts box is left on: it is the box under test.
preseed_attended
cp "$samples/sample.zddict" "$tmp/doc.zddict"
ZD_FONTS_FILE=$tmp/doc.zddict timeout -k 10 120 "$prog" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "missing fonts"
grep -q '^DontShowMissingFontsWarning=\(1\|true\)' "$conf" ||
  fail "the switched-off box is not in the saved settings"
exit 0
