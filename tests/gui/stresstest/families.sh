# Sourced by run.sh for a run of one family of actions: the family's action IDs, the configuration
# lines that give every other action weight 0, and what the family's log lines must show.
family_ids() {
  case "$1" in
  filters) echo 31 32 33 34 35 36 37 38 39 40 41 42 43 54 ;;
  indexby) echo 54 ;;
  replace) echo 44 45 46 ;;
  # With Save As into another format read back and compared: what a Replace all changed is saved.
  replacesaved) echo 44 45 46 79 ;;
  exports) echo 61 62 63 64 65 66 ;;
  # With the selection of entries (3) and Save As into another format read back and compared (79).
  entries) echo 0 3 6 7 8 15 16 18 21 23 24 72 77 78 79 ;;
  # Drags in the tree of the selected entry, with Save As read back and compared.
  treedrag) echo 3 69 79 ;;
  # Preview links, the section's link commands, layout settings, with the selection of entries.
  links) echo 3 52 53 55 ;;
  # The scripted sequence, with the selection of entries.
  scripted) echo 3 29 ;;
  # User privileges and the check-out restore check, with entry edits and saves (a database); the
  # first entries are selected too, so that edits reach the entry another editor holds.
  users) echo 3 9 11 13 21 22 27 75 76 ;;
  *) return 1 ;;
  esac
}
# "actionweight=<ID>,0" for every action outside the family (row 0 by its name: an ID is read
# only from a number that does not begin with 0).
family_keep_only() {
  local keep id
  keep=" $(family_ids "$1") " || return 1
  for id in $(seq 0 79); do
    case "$keep" in *" $id "*) ;; *) [ "$id" = 0 ] && echo "actionweight=LOADALL,0" || echo "actionweight=$id,0" ;; esac
  done
  # The entries' edits are written and read back often enough to be compared several times.
  [ "$1" = entries ] && echo "actionweight=79,40"
  [ "$1" = treedrag ] && echo "actionweight=79,20"
  return 0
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
  replace | replacesaved)
    # The dialog's own tester ran its actions. Whether it also closes the dialog is its own draw
    # (4 in 1000 a tick close it, 7 in 1000 end its turn with the dialog open, and 300 steps end it
    # too), so a run of a few actions may end every turn without a close: the closes are counted,
    # not required (required, the check failed now and then, alone and beside other checks).
    grep -q 'OpenFindDialog(find)\|OpenFindDialog(replace)' "$log" || { echo "the Find dialog was never opened" >&2; return 1; }
    grep -q 'STRESSACTION:' "$log" || { echo "the dialog's tester ran no action" >&2; return 1; }
    # Replace all pressed and answered Yes on some presses: the replacements made, each followed by
    # the run's checks of the document (the tester's steps are checked as its own actions are).
    local changed
    changed=$(awk '/Replace all: the stress tester answers Yes/ { yes = 1; next }
                   yes && /^Replace all: [0-9]+ entries changed/ { if ($3 > 0) n++; yes = 0 }
                   END { print n + 0 }' "$log")
    echo "replace: $(grep -c 'OpenFindDialog(' "$log") opened, $(grep -c 'STRESSACTION:' "$log") tester actions, $(grep -c 'zcStressTestDlgReplace: closing the dialog' "$log") closed by the tester, $(grep -c 'Replace all answered Yes' "$log") Replace all presses answered Yes, $changed of them changed entries" >&2
    if [ "$1" = replacesaved ]; then
      [ "$changed" -gt 0 ] || { echo "no Replace all answered Yes changed an entry" >&2; return 1; }
      # A Save As read back and compared after the first Replace all that changed entries.
      awk '/Replace all: the stress tester answers Yes/ { yes = 1; next }
           yes && /^Replace all: [0-9]+ entries changed/ { if ($3 > 0) after = 1; yes = 0; next }
           after && /MONKEY:SAVEAS/ { found = 1 } END { exit found ? 0 : 1 }' "$log" ||
        { echo "nothing was saved and read back after a Replace all changed entries" >&2; return 1; }
    fi
    ;;
  exports)
    # The last file of each export, read by other programs.
    local dir=$2/export
    [ -s "$dir/MonkeyDelmeTestExport.xml" ] || { echo "no XML export" >&2; return 1; }
    xmllint --noout "$dir/MonkeyDelmeTestExport.xml" || { echo "the XML export is not well-formed" >&2; return 1; }
    [ -s "$dir/MonkeyDelmeTestExport.html" ] || { echo "no HTML export" >&2; return 1; }
    /usr/bin/python3 - "$dir/MonkeyDelmeTestExport.html" <<'PY' || { echo "the HTML export does not parse into a page with text" >&2; return 1; }
import sys, html5lib
with open(sys.argv[1], "rb") as f:
    doc = html5lib.parse(f.read(), namespaceHTMLElements=False)
body = doc.find("body")
sys.exit(0 if body is not None and "".join(body.itertext()).strip() else 1)
PY
    grep -q '^{\\rtf' <<<"$(head -c 5 "$dir/MonkeyDelmeTestExport.rtf")" || { echo "the RTF export does not begin {\\rtf" >&2; return 1; }
    local f
    for f in MonkeyDelmeTestExport.txt MonkeyDelmeTestExportLemmaSigns.txt; do
      [ -s "$dir/$f" ] || { echo "$f is missing or empty" >&2; return 1; }
      iconv -f UTF-8 -t UTF-8 "$dir/$f" >/dev/null || { echo "$f is not UTF-8" >&2; return 1; }
    done
    echo "exports: $(grep -c 'DoExportDone' "$log") files written and checked" >&2
    ;;
  treedrag)
    grep -q 'DoDragDropHelper:DONE' "$log" || { echo "no drag was made" >&2; return 1; }
    grep -q '6\[' "$log" || { echo "no drag moved a node" >&2; return 1; }
    grep -q 'MONKEY:SAVEAS' "$log" || { echo "nothing was saved and read back" >&2; return 1; }
    echo "treedrag: $(grep -c 'DoDragDropHelper:DONE' "$log") drags, $(grep -c '6\[' "$log") moves, $(grep -c 'MONKEY:SAVEAS' "$log") saved and read back" >&2
    ;;
  entries)
    local what
    for what in 'MONKEY:ADD_XREF_FROM_ENTRY' 'AddRefSense/Node_Done' 'Set:Done' 'zcMonkey::TrimLongLemmaSigns' \
      'F1XML:' 'ADD_TEXT_NODE' 'Call zStyleChanged: Done' 'DeleteMulti:Calling EntryDelete:Done' 'MONKEY:SAVEAS'; do
      grep -q "$what" "$log" || { echo "no \"$what\" in the log" >&2; return 1; }
    done
    echo "entries: $(grep -c 'MONKEY:ADD_XREF_FROM_ENTRY' "$log") references nodes, $(grep -c 'AddRefSense/Node_Done' "$log") senses referenced, $(grep -c "Set:Done" "$log") fields set, $(grep -c "MONKEY:F2 column" "$log") F2 ticks, $(grep -c 'TRIM_LEMMA_SIGN' "$log") headwords cut, $(grep -c 'DelEntry:DeleteNode:Done' "$log") referenced senses deleted, $(grep -c 'MONKEY:SAVEAS' "$log") saved and read back" >&2
    ;;
  links)
    grep -Eq 'CLICK_LINK:zedra://' "$log" || { echo "no preview link of the program's own was clicked" >&2; return 1; }
    grep -q 'SectionCmd:' "$log" || { echo "no section link command was sent" >&2; return 1; }
    grep -q 'ChangeOption:' "$log" || { echo "no layout setting was written" >&2; return 1; }
    echo "links: $(grep -c 'CLICK_LINK:zedra://' "$log") links clicked, $(grep -c 'SectionCmd:' "$log") link commands, $(grep -c 'ChangeOption:' "$log") layout settings" >&2
    ;;
  users)
    grep -q 'MONKEY_USERS: user .* privilege 400' "$log" || { echo "no privilege 400 was toggled" >&2; return 1; }
    # A save checks every entry in and an edit marks its entry changed: the check-out restore check
    # often finds no entry to compare, but it must have run on the database.
    grep -q 'MONKEY_USERS: check-out restore check' "$log" || { echo "the check-out restore check never ran" >&2; return 1; }
    echo "users: $(grep -c 'MONKEY_USERS: user .* privilege 400' "$log") privilege toggles, $(grep -c 'check-out restore check' "$log") restore checks comparing $(grep -o 'MONKEY_USERS: [0-9]* checked-out' "$log" | awk '{ n += $2 } END { print n + 0 }') entries" >&2
    ;;
  scripted)
    # Each queued sequence runs its eight actions in order, one per tick, before any random one.
    awk '/zcMonkey::QueueScripted/ { want = 8; got = ""; next }
         want > 0 && /^\[DO:/ { sub(/^\[DO:/, ""); sub(/\].*/, ""); got = got " " $0; if (--want == 0) { n++; if (got != " NEWENTRY DELETEENTRY NEWENTRY DELETEENTRY NEWENTRY DELETEENTRY DELETEENTRY NEWENTRY") bad++ } }
         END { if (n) print n " sequences, " bad + 0 " out of order" > "/dev/stderr"; exit (n && !bad) ? 0 : 1 }' "$log" ||
      { echo "no scripted sequence ran its eight actions in order" >&2; return 1; }
    ;;
  *) return 1 ;;
  esac
}
