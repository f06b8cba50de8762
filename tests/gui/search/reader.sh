#!/usr/bin/env bash
# The reader's Find dialog on the sample: find-only (no replacement, expression, filter, mode or
# batch controls), a typed word found and marked (screenshot kept), Edit > Replace and forced
# Replace commands leaving the document clean.
# usage: reader.sh <zd_search_scenario_reader> <sample.zddict>
check=search-reader
app=zdReader
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
shots=${ZD_SHOT_FOLDER:-$(dirname "$prog")/../gui/search}
ZD_CONF_FILE=$conf ZD_SEARCH_READER=1 ZD_SHOT_FOLDER=$shots timeout -k 10 120 "$prog" --nouserinteraction \
  "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "reader"
cmp -s "$sample" "$tmp/sample.zddict" || fail "the reader changed the dictionary file"
echo "PASS: the file is as it was"
exit 0
