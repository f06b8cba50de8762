#!/usr/bin/env bash
# Dictionary > Full statistics on real data: a two-section document made from Debian's FreeDict
# dictionaries (the census check's maker), the first sense of each Dutch headword ending in "-en"
# marked as a verb.
# The scenario reads the page from the web view, clicks the sort link, three filter links and SAVE
# (the save dialog answered from here), the child-values pages and a copy link (xclip reads the
# clipboard); xmlstarlet and Python check the numbers against the
# document's native XML export. With "simple" the toolkit's simple HTML window shows the page.
# With "three" the document has a third section (the maker's --three) and only the child/parent
# page is checked: its numbers and filter links against Python's count (lxml reads the page).
# usage: statspages.sh <zd_statspages_scenario> <sample.xml> <web|simple|three>
source "$(dirname "$0")/../frame/common.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
check=statistics-$3
prog=$1 sample=$2 view=$3
here=$(dirname "$0")
for f in freedict-nld-eng freedict-eng-nld; do
  [ -f "/usr/share/dictd/$f.index" ] || fail "dict-$f is not installed (scripts/install-deps)"
done
command -v xmlstarlet >/dev/null || fail "xmlstarlet is not installed (scripts/install-deps)"
sections=
[ "$view" = three ] && sections=--three
python3 "$here/../../editor/statistics/data/make_freedict_sections.py" $sections "$sample" "$tmp/made.xml" ||
  fail "the document could not be made"
python3 "$here/freedict_stats.py" verbs "$tmp/made.xml" "$tmp/freedict.xml" || fail "the verbs could not be marked"
preseed_attended fonts
printf '[Window]\nmaximized=0\nx=0\ny=0\nwidth=1270\nheight=1000\n' >>"$conf"
[ "$view" = simple ] && set_conf WebLayoutEngine SelectedBrowserComponent 0
out=$tmp/out
mkdir -p "$out" "$tmp/work"
ZD_STATS_OUT=$out ZD_STATS_WORK=$tmp/work ZD_STATS_VIEW=$view timeout -k 10 360 "$prog" "$tmp/freedict.xml" \
  >"$tmp/run.out" 2>&1 &
answer_file_dialogs "$tmp/work" "$!"
if [ "$view" = simple ]; then
  checks_ran "$tmp/run.out" $rc "the command bar has ten \" | \" separators: 10" "simple HTML window"
  exit 0
fi
if [ "$view" = three ]; then
  checks_ran "$tmp/run.out" $rc "the child/parent page's links filter the section windows" "child/parent page"
  /usr/bin/python3 "$here/freedict_stats.py" childparent "$out/export.xml" "$out/childparent.html" \
    "$out/childparent-filters.txt" >&2 || fail "the child/parent page differs from Python's count"
  exit 0
fi
checks_ran "$tmp/run.out" $rc "the total's link filters both section windows" "full statistics"
[ "$answered" -eq 2 ] || fail "$answered save dialogs answered, expected 2 (statistics, field distribution)"
# Five element types: own counts in the first section and totals over both, as xmlstarlet counts.
export_xml=$out/export.xml
elements=(Lemma Sense TE Example Definition)
# One xmlstarlet run counts them all, section by section (each run parses the whole export again;
# a "//" below both sections at once takes xmlstarlet seconds where one section takes a moment).
sections=$(xmlstarlet sel -t -v "count(/*/Database/Section)" "$export_xml")
[ "$sections" -ge 2 ] 2>/dev/null || fail "the export holds \"$sections\" sections"
counting=()
for e in "${elements[@]}"; do
  for ((k = 1; k <= sections; ++k)); do counting+=(-v "count(/*/Database/Section[$k]//$e)" -n); done
done
mapfile -t counts < <(xmlstarlet sel -t "${counting[@]}" "$export_xml")
[ "${#counts[@]}" -eq $((sections * ${#elements[@]})) ] || fail "xmlstarlet gave ${#counts[@]} counts: ${counts[*]}"
for i in "${!elements[@]}"; do
  e=${elements[$i]} own=${counts[$((sections * i))]} all=0
  for ((k = 0; k < sections; ++k)); do all=$((all + counts[sections * i + k])); done
  row=$(awk -F'\t' -v e="$e" '{n=$1; sub(/#$/, "", n)} n == e {print $3 " " $4; exit}' "$out/elements.txt")
  [ "$row" = "$own $all" ] || fail "$e: the page shows \"$row\", xmlstarlet counts $own in the first section and $all in all"
  echo "INFO: $e $own $all" >&2
done
python3 "$here/freedict_stats.py" check "$export_xml" "$out/filters.txt" "$out/stats.txt" >&2 ||
  fail "Python's counts differ from the filtered lists or the saved file"
# An element row's Values (the senses' numbers) against xmlstarlet's extraction through
# `LC_ALL=C sort | uniq -c`, and its Chars (the headwords' pronunciations) against Python's Counter.
xmlstarlet sel -t -m '//Sense[@Number]' -v '@Number' -n "$export_xml" | LC_ALL=C sort | uniq -c >"$out/values-uniq.txt"
python3 "$here/freedict_stats.py" fields "$export_xml" "$out/values.txt" "$out/characters.txt" "$out/values-uniq.txt" >&2 ||
  fail "the Values or Chars popup differs from the counts of xmlstarlet and Python"
# The node menu's filtered child values with the verbs' filter in the first window: the passing
# and all entries as Python counts them.
python3 "$here/freedict_stats.py" usefilters "$export_xml" "$out/usefilters.txt" >&2 ||
  fail "the filtered child-values page's entry counts differ from Python's"
# The equivalents' details over three entries tagged by keys (the node menu's command), and its
# two sibling filter links, against Python's walk of the export written with the added definition.
python3 "$here/freedict_stats.py" details "$out/export-tagged.xml" "$out/tagged.txt" "$out/tagged-details.txt" \
  "$out/tagged-filters.txt" >&2 || fail "Python's counts differ from the tagged entries' details page or its filters"
# The saved field distribution: under 10 MB, parsed strictly by html5lib, and every strip's
# columns and the rulers as Python counts them over the export.
size=$(stat -c %s "$out/fielddist.html")
[ "$size" -lt 10485760 ] || fail "the saved field distribution has $size bytes"
report=$(/usr/bin/python3 "$here/../../editor/statistics/data/fielddist_reference.py" "$export_xml" "$out/fielddist.html" 2>&1)
echo "INFO: field distribution: $(echo "$report" | head -1), $size bytes" >&2
[ "$(echo "$report" | head -1 | cut -d' ' -f1)" = rows ] && [ "$(echo "$report" | wc -l)" -eq 1 ] &&
  [ "$(echo "$report" | head -1 | cut -d' ' -f2)" -gt 20 ] || fail "the saved field distribution differs from Python's count: $report"
exit 0
