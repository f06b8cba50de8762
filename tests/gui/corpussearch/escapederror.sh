#!/usr/bin/env bash
# The corpus program's end after an error that no handler takes escaped its event loop while the
# main window was open (corpussearch_scenario.cpp, mode "escape"): it reports the failure, shuts
# down in order and ends by itself, without a corpus file.
# usage: escapederror.sh <zd_corpussearch_scenario>
check=corpusescapederror
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
log=$XDG_DATA_HOME/zdCorpus/Log64.txt
mkdir -p "$HOME/Documents"
ZD_SCENARIO_MODE=escape timeout -k 10 120 "$prog" >"$tmp/out" 2>&1
rc=$?
cat "$tmp/out" >&2
[ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] || fail "the program did not end after the error (still running after 120 s)"
[ "$rc" -ne 0 ] || fail "the escaped error ended the program with status 0"
grep -qF -- "~App: Done!" "$log" || fail "the program's shutdown did not run to its end"
echo "corpus program: an escaped error ends the program (status $rc) after its ordered shutdown"
exit 0
