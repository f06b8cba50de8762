#!/usr/bin/env bash
# Benchmark, run by hand (not a CTest check): twenty "#"-joined queries from the toolbar over the
# Debian fixture and four more copies of its 40 MB dictionary text (about 200 MB) until every tab
# has finished, beside the same twenty searches window-free in the same run (goal: at most 1.2
# times), and the frame timer's longest tick (goal: under 20 ms). Prints one "BENCH:" line.
# usage: searchbench.sh <zd_corpussearch_scenario> <make_corpus_file>
check=corpussearchbench
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
work=$tmp/work
mkdir -p "$work" "$HOME/Documents"
"$make" "$work/made.zdcorpus" --debian "$work/debian" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
# Every match kept: the twenty searches are counted whole.
printf '[Corpus/Search]\nMaxResults=100000000\n' >>"$conf"
ZD_SCENARIO_MODE=bench ZD_SCENARIO_WORK=$work timeout -k 10 900 "$prog" "$work/made.zdcorpus" >"$tmp/out" 2>&1
rc=$?
grep -E "^(FAIL|BENCH):" "$tmp/out"
[ "$rc" -eq 0 ] || fail "bench exit status $rc"
exit 0
