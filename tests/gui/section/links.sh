#!/usr/bin/env bash
# The section window's links, F3 search and results page, F4 sort-by and entry-list menu with the
# sample dictionary.
# usage: links.sh <zd_links_scenario> <sample.zddict>
# The simulated keys and clicks go to a display of this check's own.
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
screen=1280x1024x24
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
echo "links, search, sort-by and the entry-list menu held"
