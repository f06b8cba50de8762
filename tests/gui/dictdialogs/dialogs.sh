#!/usr/bin/env bash
# The dictionary dialogs in the real editor (dictdialogs_scenario.cpp): the file choosers (File >
# New's template, a sort method saved and loaded as ".zdsort") are answered here by typing the path
# the scenario asks for, as a user would; the new document's native XML must be well-formed and
# carry the chosen language code, the saved file's structure must give the section element its
# search and click scripts (xmllint, sqlite3), the section's order must be the one ICU's Swedish collator gives the same headwords
# (python3-icu), and a second, unattended start must find everything in the saved file.
# usage: dialogs.sh <zd_dictdialogs_scenario> <data folder> <folder for the screenshot>
check=dictdialogs
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
data=$2
shots=$3
command -v xmllint >/dev/null || fail "xmllint is not installed (scripts/install-deps)"
command -v sqlite3 >/dev/null || fail "sqlite3 is not installed (scripts/install-deps)"
/usr/bin/python3 -c 'import icu' 2>/dev/null || fail "python3-icu is not installed (scripts/install-deps)"
preseed_attended fonts
work=$tmp/work
mkdir -p "$work"

. "$(dirname "$0")/../export/toplevels.sh"
. "$(dirname "$0")/../common/filedialogs.sh"

# The program's visible top-level file chooser titled $2 or untitled (a file chooser has no
# toolkit window of its own: it is found by its title and size).
file_chooser() {
  local w width name
  while read -r w width name; do
    [ "$name" = "$2" ] || [ -z "$name" ] || continue
    [ "$width" -gt 200 ] 2>/dev/null || continue
    echo "$w"
    return 0
  done < <(toplevel_windows "$1")
  return 1
}

# The scenario asks for each chooser in "answer": its title, "open" or "save", the path. The path
# goes into an open dialog's location field (Ctrl+L) or over a save dialog's proposed name.
ZD_SCENARIO_WORK=$work timeout -k 10 240 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
pid=$!
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$work/answer" ]; then
    { IFS= read -r title; IFS= read -r mode; IFS= read -r path; } <"$work/answer"
    if win=$(file_chooser "$pid" "$title"); then
      rm -f "$work/answer"
      # The shared answerer: the keys go in once the chooser has a field for them, the path is
      # checked in the field before Return.
      chooser_state_file=$(chooser_state_of "$pid")
      if [ "$mode" = open ]; then key=ctrl+l; else key=ctrl+a; fi
      type_into_chooser "$win" "$path" "$key"
      answered=$((answered + 1))
    fi
  fi
  sleep 0.2
done
wait "$pid"
checks_ran "$tmp/out" $? "the second document's dialogs ran" "dialogs run"
[ "$answered" -eq 3 ] || fail "$answered file choosers answered, expected 3"
[ -f "$work/properties.png" ] || fail "no screenshot of the properties dialog"
mkdir -p "$shots" && cp "$work/properties.png" "$shots/document-properties.png"

# The codes in the native XML of the new document.
code=$(xmllint --xpath 'string(//Section[1]/@*[local-name()="lang"])' "$work/new.xml") || fail "xmllint could not read the export"
[ "$code" = sv ] || fail "the first section's xml:lang is '$code', expected sv"
xmllint --noout "$work/new.xml" || fail "the new document's native XML is not well-formed"
# The saved structure gives the sections their search and click scripts.
sqlite3 -batch -noheader "$work/new.zddict" "SELECT xml FROM structure WHERE part = 'structure'" \
  >"$work/structure.xml" || fail "the saved file's structure could not be read"
xmllint --noout "$work/structure.xml" || fail "the saved structure is not well-formed"
for script in SearchScript ClickScript; do
  n=$(xmllint --xpath "count(//elementtype[@id='2']/attributetype[@name='$script'])" "$work/structure.xml")
  [ "$n" = 1 ] || fail "the saved section element has $n attributes named $script, expected 1"
done

# ICU's Swedish order of the same headwords.
/usr/bin/python3 - "$work/words.txt" "$work/sorted.txt" <<'PY' || fail "the section's order differs from ICU's Swedish collation"
import icu, sys
words = open(sys.argv[1], encoding="utf-8").read().split()
got = open(sys.argv[2], encoding="utf-8").read().split()
c = icu.Collator.createInstance(icu.Locale("sv"))
want = sorted(words, key=c.getSortKey)
print("ICU sv: " + " ".join(want))
print("editor: " + " ".join(got))
sys.exit(0 if want == got else 1)
PY

ZD_STRUCTURE_SCENARIO=verify ZD_SCENARIO_WORK=$work timeout -k 10 150 "$prog" --nouserinteraction "$work/new.zddict" \
  >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "type 0 shows as a reference without a type, not as an invalid type" "verify run"
echo "dictionary dialogs: File > New, Properties, Sorting and Cross-reference types held after reopening"
exit 0
