#!/usr/bin/env bash
# A script stores a "Format" property and an "OnDocumentOpen" hook in the sample's properties and
# saves; reopened with a user to ask, the trust question comes: answered No, the hook does not
# run; answered Yes, it runs. The property reads back either way.
#   trust.sh <zd_scripttrust_scenario> <sample.zddict>
. "$(dirname "$0")/common.sh" "$@"
scenario=$1 sample=$2
for answer in no yes; do
  cp "$sample" "$tmp/work-$answer.zddict" || fail "no sample dictionary at $sample"
  ZD_TRUST_ANSWER=$answer timeout -k 10 150 "$scenario" --nouserinteraction "$tmp/work-$answer.zddict" >"$tmp/$answer.out" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || { cat "$tmp/$answer.out" >&2; fail "the scenario answered $answer failed ($rc)"; }
  grep -q -F "the reopened document is unchanged" "$tmp/$answer.out" || { cat "$tmp/$answer.out" >&2; fail "the $answer run did not reach its end"; }
done
grep -q -F "Document scripts not run: the document is not trusted" "$log" || fail "the refusal was not logged"
exit 0
