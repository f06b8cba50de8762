#!/usr/bin/env bash
# The tree's "Cut+Paste (move) tagged entries as subentries here" over 2,000 tagged entries of a
# generated dictionary (attended: the question and the report answered with clicks, Cancel of the
# progress dialog clicked part-way), File > Save; then a second start on the saved file checks it
# against the generated one: every entry either moved wholly into the target or untouched.
# usage: paste-cancel.sh <zd_subentries_scenario> <zd_make_samples>
source "$(dirname "$0")/../section/common.sh"
check=subentries-paste-cancel
prog=$1 make=$2
"$make" --large "$tmp/work.zddict" 2600 >/dev/null || fail "could not generate the dictionary"
cp "$tmp/work.zddict" "$tmp/original.zddict"
# Nothing else may ask.
preseed_attended fonts

ZD_SUBENTRY_SCENARIO=paste-cancel ZD_SUBENTRY_EXPECTED="$tmp/expected.txt" timeout -k 10 200 "$prog" "$tmp/work.zddict" \
  >"$tmp/run.out" 2>&1
checks_ran "$tmp/run.out" $? "File > Save leaves the document saved" "paste-cancel run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"

ZD_SUBENTRY_SCENARIO=verify-paste-cancel ZD_SUBENTRY_EXPECTED="$tmp/expected.txt" \
  ZD_SUBENTRY_ORIGINAL="$tmp/original.zddict" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" \
  >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "reopened: the section lost exactly those" "verify run"
exit 0
