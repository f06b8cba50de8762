#!/usr/bin/env bash
# The Lists, Entities and Masks tabs with the sample: the scenario edits through Dictionary >
# Customise DTD (F12 overlay lines, a removal answered Yes, a locale sort picked in the chooser,
# Copy with IDs read by xclip, a mask that hides a value in the preview); xmllint counts the removed
# item's values in the native XML before and after; python3-icu sorts the same texts.
# usage: lists.sh <zd_lists_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=structure-lists
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
/usr/bin/python3 -c 'import icu' 2>/dev/null || fail "python3-icu is not installed (scripts/install-deps)"
command -v xclip >/dev/null || fail "xclip is not installed (scripts/install-deps)"
ZD_LISTS_SCENARIO=edit ZD_LISTS_EXPORT="$tmp/export.xml" ZD_LISTS_SORTED="$tmp/sorted.txt" \
  ZD_LISTS_CLIPBOARD="$tmp/clipboard.txt" ZD_LISTS_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "edit run"
count() { xmllint --xpath "$1" "$2" 2>/dev/null || fail "xmllint could not count $1 in $2"; }
verb=$(sed -n 's/^VERB_ID //p' "$tmp/out1")
[ -n "$verb" ] || fail "the scenario did not name the ID of verb"
before=$(count "count(//@pos[. = '$verb'])" "$tmp/export.xml.before")
after=$(count "count(//@pos[. = '$verb'])" "$tmp/export.xml.after")
[ "$before" -gt 0 ] || fail "the export before the removal has no pos=\"$verb\" (verb) ($before)"
[ "$after" = 0 ] || fail "pos=\"$verb\" (verb) is left in $after places after the removal"
echo "PASS: xmllint counts $before values verb (ID $verb) before the removal and none after" >&2
tag=$(sed -n 's/^SORT_TAG //p' "$tmp/out1")
expected=$(/usr/bin/python3 - "$tmp/sorted.txt" "$tag" <<'PY'
import icu, sys
texts = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
c = icu.Collator.createInstance(icu.Locale(sys.argv[2] or "root"))
print("\n".join(sorted(texts, key=c.getSortKey)))
PY
)
[ "$expected" = "$(cat "$tmp/sorted.txt")" ] || fail "the sorted items differ from python3-icu ($tag): $(tr '\n' ' ' <"$tmp/sorted.txt") / $(echo "$expected" | tr '\n' ' ')"
echo "PASS: the items are in python3-icu's order for '$tag'" >&2
# The file itself is searched: a shell's printf writes it line by line into a pipe, and under
# pipefail "printf | grep -q" failed whenever grep stopped at the match before the last line.
grep -qP '^apa\t[0-9]+\r$' "$tmp/clipboard.txt" ||
  fail "the clipboard has no 'apa TAB ID' line: $(od -c "$tmp/clipboard.txt" | head -8)"
echo "structure lists: edits, sort and copy as expected"
