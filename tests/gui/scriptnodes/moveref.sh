#!/usr/bin/env bash
# A script run on the selected entry moves its first sense's example to the second sense and adds a
# cross-reference to it from another entry; the windows show both, the entries are marked changed,
# and the saved file opened again holds the moved example with its ID and the reference.
# usage: moveref.sh <zd_scriptnodes_scenario> <sample.zddict> <screenshot folder>
check=gui.scriptnodes.moveref
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
mkdir -p "$shots"
preseed_attended fonts
ZD_SCRIPTNODES_SCENARIO=edit ZD_SCRIPTNODES_FILE=$tmp/work.zddict ZD_SCRIPTNODES_SHOTS=$shots ZD_SCRIPTNODES_STATE=$tmp/state \
  timeout -k 10 170 "$prog" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "the scenario ran to its end" "edit run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"
ZD_SCRIPTNODES_SCENARIO=reopened ZD_SCRIPTNODES_FILE=$tmp/work.zddict ZD_SCRIPTNODES_STATE=$tmp/state \
  timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/reopened.out" 2>&1
checks_ran "$tmp/reopened.out" $? "the scenario ran to its end" "reopened run"
exit 0
