#!/usr/bin/env bash
# Tools > "Save styles" and "Load styles" in the real editor (stylefiles_scenario.cpp): the two
# file dialogs are answered here by typing the paths.
# usage: stylefiles.sh <scenario program> <sample.zddict> <screenshot folder>
check=stylefiles
. "$(dirname "$0")/toolcheck.sh"
cp "$sample" "$work/second.zddict"
ZD_STYLES_WORK="$work" ZD_STYLES_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "style files saved and loaded" "style files"
[ "$answered" -eq 2 ] || fail "$answered file dialogs answered, expected 2"
[ -s "$shots/stylefiles-loaded.png" ] || fail "no screenshot stylefiles-loaded.png"
echo "style files: saved through the save dialog, loaded into a second document, its preview restyled"
