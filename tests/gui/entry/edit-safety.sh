#!/usr/bin/env bash
# A headword renamed in F1, an entry deleted and a referrer restored, text that is not valid
# markup typed into a translation, then Save: a second start checks the saved file holds exactly
# those edits, and the save named the entry holding the text that did not parse.
# usage: edit-safety.sh <zd_editsafety_scenario> <sample.zddict>
source "$(dirname "$0")/../frame/common.sh"
check=editsafety
prog=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
ZD_EDITSAFETY_SCENARIO=edit timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/edit.out" 2>&1
checks_ran "$tmp/edit.out" $? "File > Save leaves the document saved" "edit run"
grep -q "not valid markup" "$tmp/edit.out" "$log" 2>/dev/null || fail "Save did not say which entries hold text that is not valid markup"
grep -A3 "not valid markup" "$tmp/edit.out" "$log" 2>/dev/null | grep "always" >/dev/null || fail "the save message does not name \"always\""
cp "$tmp/work.zddict" "$tmp/saved.zddict"
ZD_EDITSAFETY_SCENARIO=verify ZD_EDITSAFETY_ORIGINAL="$tmp/original.zddict" ZD_EDITSAFETY_SAVED="$tmp/saved.zddict" \
  timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "the saved file is the original with exactly these edits" "verify run"
exit 0
