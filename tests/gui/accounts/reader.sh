#!/usr/bin/env bash
# The reader's accounts dialog (accounts_scenario.cpp built as the reader): reached by the command,
# read-only, and the document stays clean.
# usage: reader.sh <zd_accounts_scenario_reader> <sample.zddict>
check=accounts-reader
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
preseed_attended fonts
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_ACCOUNTS_SCENARIO=reader timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "reader"
echo "reader: the accounts dialog is read-only"
