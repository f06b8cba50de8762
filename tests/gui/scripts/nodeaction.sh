#!/usr/bin/env bash
# The F5 panel's node action running a script typed into its dialog changes the matched examples
# through the edit gate; saved, the file holds the change when opened again.
# usage: nodeaction.sh <zd_scriptnodeaction_scenario> <sample.zddict>
check=gui.scripts.nodeaction
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
preseed_attended fonts
ZD_SCRIPT_SCENARIO=edit ZD_SCRIPT_FILE=$tmp/work.zddict timeout -k 10 170 "$prog" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "the scenario ran to its end" "edit run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"
ZD_SCRIPT_SCENARIO=reopened ZD_SCRIPT_FILE=$tmp/work.zddict timeout -k 10 150 "$prog" --nouserinteraction \
  >"$tmp/reopened.out" 2>&1
checks_ran "$tmp/reopened.out" $? "the scenario ran to its end" "reopened run"
exit 0
