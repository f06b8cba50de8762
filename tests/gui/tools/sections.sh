#!/usr/bin/env bash
# The section editor in the real editor (sections_scenario.cpp) on a copy of the sample.
# usage: sections.sh <scenario program> <sample.zddict> <screenshot folder>
check=sections
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_SECTIONS_SHOTS="$shots" ZD_SECTIONS_FILE="$work/sample.zddict" timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1
rc=$?
checks_ran "$tmp/out" "$rc" "section editor run complete" "section editor"
[ -s "$shots/sections-editor.png" ] || fail "no screenshot sections-editor.png"
echo "section editor: rows, tab selection, move, rename, add, delete, reopen, one-section refusal"
