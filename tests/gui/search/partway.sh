#!/usr/bin/env bash
# Replace all on a data source that keeps ten entries in memory (the sample's file behind it):
# the warning before a run that saves as it goes answered No (nothing changes) and then Yes; the
# third save fails, the summary says how many entries were changed and saved, and nothing is
# lost: the file holds the saved ones, File > Save writes the rest.
# usage: partway.sh <zd_search_scenario> <sample.zddict>
check=search-partway
log_lines=${log_lines:-200}
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_CONF_FILE=$conf ZD_SEARCH_PARTWAY=1 ZD_SEARCH_FILE=$tmp/sample.zddict \
  timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
exit 0
