#!/usr/bin/env bash
# "Insert into Excel (if open)" against a real headless LibreOffice Calc (the scenario starts and
# ends its own), then with LibreOffice ended: one message box, answered.
# usage: excelinsert.sh <zd_excelinsert_scenario> <sample.zddict>
check=gui.officebridge.excelinsert
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
[ -n "${ZD_OFFICE_PROFILE:-}" ] || fail "ZD_OFFICE_PROFILE is not set (the fixture zd_office_profile makes it)"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
# The only boxes of this run are the ones under test.
preseed_attended fonts
timeout -k 10 170 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the spreadsheet insert was checked" "run"
echo "excel insert: the headword reached the active Calc cell; without LibreOffice one message said why"
