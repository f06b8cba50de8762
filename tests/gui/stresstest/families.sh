# Sourced by run.sh for a run of one family of actions: the family's action IDs, the configuration
# lines that give every other action weight 0, and what the family's log lines must show.
family_ids() {
  case "$1" in
  filters) echo 31 32 33 34 35 36 37 38 39 40 41 42 43 54 ;;
  indexby) echo 54 ;;
  replace) echo 44 45 46 ;;
  replace)
    # The dialog's own tester ran its actions, and the dialog was closed by it.
    grep -q 'OpenFindDialog(find)\|OpenFindDialog(replace)' "$log" || { echo "the Find dialog was never opened" >&2; return 1; }
    grep -q 'STRESSACTION:' "$log" || { echo "the dialog's tester ran no action" >&2; return 1; }
    grep -q 'zcStressTestDlgReplace: closing the dialog' "$log" || { echo "the dialog's tester never closed the dialog" >&2; return 1; }
    echo "replace: $(grep -c 'OpenFindDialog(' "$log") opened, $(grep -c 'STRESSACTION:' "$log") tester actions, $(grep -c 'zcStressTestDlgReplace: closing the dialog' "$log") closed by the tester" >&2
    ;;
  *) return 1 ;;
  esac
}
# "actionweight=<ID>,0" for every action outside the family.
family_keep_only() {
  local keep id
  keep=" $(family_ids "$1") " || return 1
  for id in $(seq 0 79); do
    case "$keep" in *" $id "*) ;; *) echo "actionweight=$id,0" ;; esac
  done
}
# A changed row count after an applied filter, a changed order after a sort, searches run.
# usage: family_checks <family> <run folder>
family_checks() {
  case "$1" in
  filters)
    grep -Eq 'FILTER:Done apply Filter \(list rows ([0-9]+) -> ([0-9]+)\)' "$log" || { echo "no filter applied" >&2; return 1; }
    grep -E 'FILTER:Done (apply Filter|unapply filter) \(list rows' "$log" |
      awk '{ if ($(NF-2) != substr($NF, 1, length($NF)-1)) n++ } END { exit n ? 0 : 1 }' ||
      { echo "no applied or removed filter changed the entry list's row count" >&2; return 1; }
    grep -q 'SORTBY:Done, the list order changed' "$log" || { echo "no sort-by changed the list order" >&2; return 1; }
    grep -q 'SEARCH:Done' "$log" || { echo "no search ran" >&2; return 1; }
    echo "filters: $(grep -c 'FILTER:Done apply Filter' "$log") applied, $(grep -c 'SORTBY:Done, the list order changed' "$log") sorts changed the order, $(grep -c 'SEARCH:Done' "$log") searches, $(grep -c 'Monkey:SetIndexBy .*Done, the list rows changed' "$log") index-by changes" >&2
    ;;
  indexby)
    # The index-by choice exists for termbases and translation memories only.
    grep -q 'Monkey:SetIndexBy .*: Done, the list rows changed' "$log" ||
      { grep 'Monkey:SetIndexBy' "$log" | head -5 >&2; echo "no index-by choice changed the entry list's rows" >&2; return 1; }
    echo "indexby: $(grep -c 'Monkey:SetIndexBy .*: Done, the list rows changed' "$log") of $(grep -c 'Monkey:SetIndexBy .*: Done' "$log") choices changed the rows" >&2
    ;;
  replace)
    # The dialog's own tester ran its actions, and the dialog was closed by it.
    grep -q 'OpenFindDialog(find)\|OpenFindDialog(replace)' "$log" || { echo "the Find dialog was never opened" >&2; return 1; }
    grep -q 'STRESSACTION:' "$log" || { echo "the dialog's tester ran no action" >&2; return 1; }
    grep -q 'zcStressTestDlgReplace: closing the dialog' "$log" || { echo "the dialog's tester never closed the dialog" >&2; return 1; }
    echo "replace: $(grep -c 'OpenFindDialog(' "$log") opened, $(grep -c 'STRESSACTION:' "$log") tester actions, $(grep -c 'zcStressTestDlgReplace: closing the dialog' "$log") closed by the tester" >&2
    ;;
  *) return 1 ;;
  esac
}
