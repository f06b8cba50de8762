#!/usr/bin/env bash
# Tools > Administration in the real program (admin_scenario.cpp) on the damaged sample. The
# editor's run saves the analysis report through the save dialog, answered here by typing the
# path; the file must be the page the window showed, and xmllint must read it as HTML.
# usage: admin.sh <scenario program> <sample.zddict> <screenshot folder>
check=admin
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
ZD_ADMIN_WORK="$work" ZD_ADMIN_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the scenario ran to its end" "administration"
case "$prog" in
*reader*)
  [ "$answered" -eq 0 ] || fail "the reader's run answered $answered file dialogs"
  [ -s "$shots/admin-reader.png" ] || fail "no screenshot admin-reader.png"
  echo "administration (reader): Repair and Optimise disabled, Analyse and information shown"
  ;;
*)
  [ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
  cmp -s "$work/report.html" "$work/report.expected" || fail "the saved report is not the page shown"
  xmllint --html --noout "$work/report.html" 2>"$tmp/lint" || fail "xmllint cannot read the report: $(head -3 "$tmp/lint")"
  grep -q "Total number of errors found: 4" "$work/report.html" || fail "the saved report lacks the count"
  for shot in admin-analysis admin-node-ids; do
    [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
  done
  echo "administration: analysed, report saved through the dialog, repaired, 0 errors after, node IDs shown"
  ;;
esac
