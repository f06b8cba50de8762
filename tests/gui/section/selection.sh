#!/usr/bin/env bash
# The selected entry of a section is written to the section's own group of the configuration
# store when the program closes, and is selected again at the next start; the stored recent
# entries come back each once, without IDs of no entry, and are written back so at the close.
# usage: selection.sh <zd_section_scenario> <sample.zddict>
source "$(dirname "$0")/common.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_SECTION_SCENARIO=select timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the entry is selected" "first run"
id=$(sed -n 's/^ENTRY \([0-9]*\)$/\1/p' "$tmp/out1")
[ -n "$id" ] && [ "$id" -gt 0 ] || fail "first run named no entry"
grep -q "CSection::OnIODelete" "$log" || fail "closing did not save the selection"
# The group names the data source with its hash and the section's ID.
group=$(grep -E '^\[PerDatasource/[A-Za-z0-9_]+_[0-9a-f]{8}/SectionID[0-9]+\]$' "$conf" | head -n 20)
[ -n "$group" ] || fail "no section group in the store: $(grep '^\[' "$conf")"
found=0 sgroup=
for g in $group; do
  g=${g#[}; g=${g%]}
  [ "$(get_conf "$g" Selected)" = "$id" ] && found=1 && sgroup=$g
done
[ "$found" = 1 ] || fail "no section group holds Selected=$id"
# Recent entries as a user's store may hold them: a duplicate and an ID of no entry.
other=$(sed -n 's/^OTHER \([0-9]*\)$/\1/p' "$tmp/out1")
[ -n "$other" ] || fail "first run named no second entry"
set_conf "$sgroup" MRU "$id,$other,$id,4000000000"

: > "$log"
ZD_SECTION_SCENARIO=restored ZD_SECTION_ENTRY=$id ZD_SECTION_RECENT="$id,$other" timeout -k 10 120 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "after the start" "second run"
[ "$(get_conf "$sgroup" MRU)" = "$id,$other" ] || fail "closing stored MRU=$(get_conf "$sgroup" MRU)"
echo "section selection: entry $id kept across two starts"
