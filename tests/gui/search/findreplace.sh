#!/usr/bin/env bash
# Edit > Find and Edit > Replace on a copy of the sample: typed searches, Find next, a Lorvan word,
# an invalid expression's box answered by a click, two Replace clicks changing one occurrence,
# Save and the file read back; Replace all answered No then Yes, Tag all and Untag all, Save and
# the file read back again; then the recent searches kept in the settings.
# usage: findreplace.sh <zd_search_scenario> <sample.zddict>
check=search-findreplace
log_lines=${log_lines:-300}
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
shots=${ZD_SHOT_FOLDER:-$(dirname "$prog")/../gui/search}
ZD_SEARCH_FILE=$tmp/sample.zddict ZD_SHOT_FOLDER=$shots timeout -k 10 150 "$prog" --nouserinteraction \
  "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
[ -f "$conf" ] || fail "no settings file at $conf"
grep -q '^\[Find\]' "$conf" || fail "the settings have no Find group"
grep -q '^Recent1=chatted$' "$conf" || fail "the latest search is not the first recent one: $(grep Recent "$conf")"
grep -q '^Recent2=talked$' "$conf" || fail "the search before it is not second: $(grep Recent "$conf")"
grep -q '^Recent3=laven$' "$conf" || fail "the earlier searches are not kept: $(grep Recent "$conf")"
echo "PASS: the recent searches are in the settings, the latest first"
exit 0
