#!/usr/bin/env bash
# Runs one sub-entry scenario on a copy of the sample (attended: the questions are answered with
# clicks), then starts the editor again on the saved file and checks it against the original.
# usage: run.sh <zd_subentries_scenario> <sample.zddict> <demote|checkout|dupfinder>
# (dupfinder writes its own termbase and has no second start)
source "$(dirname "$0")/../section/common.sh"
check=subentries
prog=$1 sample=$2 scenario=$3
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/original.zddict"
# Nothing else may ask.
preseed_attended fonts

ZD_SUBENTRY_SCENARIO=$scenario ZD_SUBENTRY_WORK="$tmp/work.zddict" ZD_SUBENTRY_EXPECTED="$tmp/expected.txt" ZD_SUBENTRY_DEMOTED="$tmp/demoted.zddict" ZD_SUBENTRY_TERMBASE="$tmp/terms.zddict" timeout -k 10 150 "$prog" "$tmp/work.zddict" \
  >"$tmp/run.out" 2>&1
rc=$?
if [ "$scenario" = dupfinder ]; then
  checks_ran "$tmp/run.out" $rc "the finder forgot its window" "$scenario run"
  exit 0
fi
checks_ran "$tmp/run.out" $rc "File > Save leaves the document saved" "$scenario run"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"

ZD_SUBENTRY_SCENARIO=verify-$scenario ZD_SUBENTRY_EXPECTED="$tmp/expected.txt" ZD_SUBENTRY_DEMOTED="$tmp/demoted.zddict" \
  ZD_SUBENTRY_ORIGINAL="$tmp/original.zddict" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" \
  >"$tmp/verify.out" 2>&1
checks_ran "$tmp/verify.out" $? "every other entry is there unchanged" "verify run"
exit 0
