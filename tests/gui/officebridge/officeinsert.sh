#!/usr/bin/env bash
# "Insert into Excel (if open)" or "Insert into Word (if open)" against a real headless LibreOffice
# Calc or Writer (the scenario starts and ends its own; the Word insert through the Word
# integration window), then without the window or with LibreOffice ended: one message box each,
# answered.
# usage: officeinsert.sh <excel|word> <zd_excelinsert_scenario|zd_wordinsert_scenario> <sample.zddict>
case $1 in
excel)
  check=gui.officebridge.excelinsert
  last="the spreadsheet insert was checked"
  summary="excel insert: the headword reached the active Calc cell; without LibreOffice one message said why" ;;
word)
  check=gui.officebridge.wordinsert
  last="the word-processor insert was checked"
  summary="word insert: the headword reached the Writer document after the cursor; without the window or LibreOffice one message said why" ;;
*)
  echo "usage: officeinsert.sh <excel|word> <scenario program> <sample.zddict>" >&2
  exit 2 ;;
esac
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$2 sample=$3
[ -n "${ZD_OFFICE_PROFILE:-}" ] || fail "ZD_OFFICE_PROFILE is not set (the fixture zd_office_profile makes it)"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
# The only boxes of this run are the ones under test.
preseed_attended fonts
timeout -k 10 170 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "$last" "run"
echo "$summary"
