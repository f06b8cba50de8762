#!/usr/bin/env bash
# The structure dialog with the sample: the first start edits through Dictionary > Customise DTD
# (adds us_age under Sense, makes it required with the auto-add, moves it in and out of the data,
# removes X) and writes the native XML export; xmllint counts in it; the second start reads the
# saved file.
# usage: dtd.sh <zd_structure_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=structure-dtd
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_STRUCTURE_SCENARIO=edit ZD_STRUCTURE_EXPORT="$tmp/export.xml" ZD_STRUCTURE_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "first run"
count() { xmllint --xpath "$1" "$tmp/export.xml" 2>/dev/null || fail "xmllint could not count $1"; }
[ "$(count 'count(//X)')" = 0 ] || fail "X is left in the export"
[ "$(count 'count(//TE[contains(., "a<b")][count(text()) = 1])')" = 3 ] || fail "the texts around X were not joined as text"
[ "$(count 'count(//Sense)')" -gt 0 ] || fail "the export has no sense"
[ "$(count 'count(//Sense[not(us_age)])')" = 0 ] || fail "a sense lacks the required us_age"
# Moved up with "Move in document": us_age precedes every TE; moved down unticked: still so.
[ "$(count 'count(//Sense[TE][not(us_age/following-sibling::TE)])')" = 0 ] || fail "the data did not follow the move"
echo "PASS: xmllint finds no X, the joined texts, us_age in every sense, before its TE" >&2
ZD_STRUCTURE_SCENARIO=saved timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
echo "structure dialog: edits kept across two starts"
