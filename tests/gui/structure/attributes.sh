#!/usr/bin/env bash
# The structure dialog's attribute half with the sample: the first start adds, retypes and numbers
# an attribute through Dictionary > Customise DTD, then writes the native XML export; xmllint
# checks the numbers in it; the second start reads the saved file.
# usage: attributes.sh <zd_attributes_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=structure-attributes
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_ATTR_SCENARIO=edit ZD_ATTR_EXPORT="$tmp/export.xml" ZD_ATTR_SHOTS="$shots" ZD_ATTR_CLIPBOARD="$tmp/clipboard.txt" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "first run"
count() { xmllint --xpath "$1" "$tmp/export.xml" 2>/dev/null || fail "xmllint could not count $1"; }
senses=$(count 'count(//Sense)')
[ "$senses" -gt 0 ] || fail "the export has no sense"
[ "$(count 'count(//Sense[@register])')" = "$senses" ] || fail "a sense has no number in register"
# Each sense is numbered by its place among its sibling senses.
[ "$(count 'count(//Sense[@register != count(preceding-sibling::Sense) + 1])')" = 0 ] || fail "a sense is misnumbered"
[ "$(count 'count(//Sense[count(preceding-sibling::Sense) = 1][@register = 2])')" -gt 0 ] || fail "no second sense numbered 2"
echo "PASS: xmllint finds every sense numbered by its place" >&2
ZD_ATTR_SCENARIO=saved timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
echo "structure attributes: edits kept across two starts"
