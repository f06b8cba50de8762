#!/usr/bin/env bash
# Edit > Find and Edit > Replace on a copy of the sample: typed searches, Find next, a Lorvan word,
# an invalid expression's box answered by a click, two Replace clicks changing one occurrence,
# Save and the file read back; Replace all answered No then Yes, Tag all and Untag all, Filter +
# and -, List all matching values (its file against grep), Save and the file read back again;
# Bulk replace by clicks, F12 and typing; the stress tester ticked on the dialog; XML mode with the XML view, the Compare page set by
# clicks and keys; then the recent searches and the window's rectangle kept in the settings, and
# a second start that opens the dialog with them.
# usage: findreplace.sh <zd_search_scenario> <sample.zddict>
check=search-findreplace
log_lines=${log_lines:-300}
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
# The desktop's opener: a stand-in that keeps a copy of the first file it is asked to open.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\n[ -e "%s" ] || { cp "$1" "%s.part" && mv "%s.part" "%s"; }\n' "$tmp/listed.csv" "$tmp/listed.csv" "$tmp/listed.csv" "$tmp/listed.csv" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH"
shots=${ZD_SHOT_FOLDER:-$(dirname "$prog")/../gui/search}
ZD_CONF_FILE=$conf ZD_CONF_COPY=$tmp/before-tester.conf \
  ZD_SEARCH_FILE=$tmp/sample.zddict ZD_SHOT_FOLDER=$shots timeout -k 10 220 "$prog" --nouserinteraction \
  "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
# List all matching values: the word's count in the saved document's XML, counted here.
[ -f "$tmp/sample.zddict.xml" ] || fail "the saved document was not written as XML"
expected=$(grep -o 'chatted' "$tmp/sample.zddict.xml" | sort | uniq -c | awk '{print $1 "," $2}')
wait_until 600 "the listed values' file" test -s "$tmp/listed.csv" || fail "List all matching values opened no file"
[ "$(cat "$tmp/listed.csv")" = "$expected" ] || fail "the list reads '$(cat "$tmp/listed.csv")', grep counts '$expected'"
python3 -c 'import csv,sys; rows=list(csv.reader(open(sys.argv[1]))); assert rows and all(len(r)==2 and int(r[0])>0 for r in rows), rows' \
  "$tmp/listed.csv" || fail "the list does not read as two-column CSV"
echo "PASS: List all matching values gives the word's count as grep finds it in the saved XML ($expected)"
[ -f "$conf" ] || fail "no settings file at $conf"
grep -q '^\[Find\]' "$conf" || fail "the settings have no Find group"
# The recent list as the searches left it, before the stress tester typed its own.
recent=$tmp/before-tester.conf
grep -q '^Recent0=chatted$' "$recent" || fail "the latest search is not the first recent one: $(grep Recent "$recent")"
grep -q '^Recent1=bark$' "$recent" || fail "the search before it is not second: $(grep Recent "$recent")"
grep -q '^Recent2=talked$' "$recent" && grep -q '^Recent3=laven$' "$recent" || fail "the earlier searches are not kept: $(grep Recent "$recent")"
[ "$(grep -c '^Recent[0-9]*=' "$conf")" -eq 20 ] || fail "not all twenty recent keys are written: $(grep -c '^Recent' "$conf")"
echo "PASS: the recent searches are in the settings, the latest first, all twenty keys written"
# The rectangle written at closing.
rect_of() { awk -v k="$1" '/^\[/{g=$0} g=="[Find/WindowSize]" && index($0, k"=")==1 {sub(/^[a-z]=/, ""); print}' "$conf"; }
x=$(rect_of x) y=$(rect_of y) w=$(rect_of w) h=$(rect_of h)
[ -n "$x" ] && [ -n "$y" ] && [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ] || fail "no window rectangle in the settings: $(grep -A4 'Find/WindowSize' "$conf")"
echo "PASS: closing wrote the dialog's rectangle ($x $y $w $h)"
# A second start on the same settings: the dialog opens where it was, with the recent searches.
cp "$sample" "$tmp/second.zddict"
ZD_CONF_FILE=$conf ZD_SEARCH_REOPEN=1 timeout -k 10 90 "$prog" --nouserinteraction "$tmp/second.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the checks ran to their end" "second start"
read -r _ rx ry rw rh < <(grep '^RECT ' "$tmp/out2")
[ "$rw" = "$w" ] && [ "$rh" = "$h" ] || fail "the dialog reopened $rw x $rh, it was closed $w x $h"
[ $((rx - x)) -le 2 ] && [ $((x - rx)) -le 2 ] && [ $((ry - y)) -le 2 ] && [ $((y - ry)) -le 2 ] ||
  fail "the dialog reopened at $rx,$ry, it was closed at $x,$y"
grep -q '^RECENT [^|]' "$tmp/out2" || fail "the second start has no recent searches: $(grep '^RECENT' "$tmp/out2")"
echo "PASS: a second start opens the dialog at its rectangle with the recent searches"
exit 0
