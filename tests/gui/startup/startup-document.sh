#!/usr/bin/env bash
# The editor started unattended on the sample: it logs the start-up phases with their timings and
# the opening of the document, and never builds the start page (the document takes its place).
# Data only a later window needs (the character tables, the language database) is not read.
# usage: startup-document.sh <zedra> <sample.zddict>
. "$(dirname "$0")/common.sh"
sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
timeout -k 10 120 "$prog" --nouserinteraction --autoexit "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
[ -f "$log" ] || fail "no log at $log"
in_order "argv[3]=$tmp/sample.zddict" "InitTime[LoadUnihanDB]:" "InitTime[FontInit]:" "InitTime[LoadOptions]:" \
  "<App:Frame>" "InitTime[CreateFrame]:" "InitTime[ShowFrame]:" "<App:FrameShown>" "Open(" \
  "Load time CREATE SECTION WINDOWS:" "<App:AutoExit>" "AutoExit: status 0" "<App:InitSuccess>" "InitTime[AppOnInit]:"
grep -q -F "[Frm:CreateStartPage]" "$log" && fail "the start page was built although a document was named"
grep -q -F "Character data read" "$log" && fail "the character tables were read although no window asked for them"
grep -q -F "Language database:" "$log" && fail "the language database was read although no window asked for it"
echo "start-up on the sample: $(grep -o 'InitTime\[AppOnInit\]:[0-9]*ms' "$log"), $(grep -o 'Load time CREATE SECTION WINDOWS: [0-9]* ms' "$log")"
exit 0
