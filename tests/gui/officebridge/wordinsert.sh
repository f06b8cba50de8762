#!/usr/bin/env bash
# "Insert into Word (if open)" against a real headless LibreOffice Writer (the scenario starts and
# ends its own) through the Word integration window; with the window closed, and with LibreOffice
# ended, one message box each, answered.
# usage: wordinsert.sh <zd_wordinsert_scenario> <sample.zddict>
check=gui.officebridge.wordinsert
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
[ -n "${ZD_OFFICE_PROFILE:-}" ] || fail "ZD_OFFICE_PROFILE is not set (the fixture zd_office_profile makes it)"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
# The only boxes of this run are the ones under test.
preseed_attended fonts
timeout -k 10 170 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the word-processor insert was checked" "run"
echo "word insert: the headword reached the Writer document after the cursor; without the window or LibreOffice one message said why"
