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
# Nothing else may ask: the usage-log question was answered before, the update check goes to a
# closed loopback port and the missing-fonts notice is switched off.
printf '[ImprovementProgram]\nAlreadyAsked=1\nParticipate=0\n' >"$XDG_CONFIG_HOME/Brenlow/Common.conf"
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n' >>"$conf"
printf '[UserInterface]\nDontShowMissingFontsWarning=1\n' >>"$conf"

ZD_SUBENTRY_SCENARIO=$scenario ZD_SUBENTRY_WORK="$tmp/work.zddict" ZD_SUBENTRY_EXPECTED="$tmp/expected.txt" ZD_SUBENTRY_DEMOTED="$tmp/demoted.zddict" ZD_SUBENTRY_TERMBASE="$tmp/terms.zddict" timeout 150 "$prog" "$tmp/work.zddict" \
  >"$tmp/run.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/run.out" >&2
grep -q "^FAIL:" "$tmp/run.out" && fail "a step of $scenario failed"
if [ "$scenario" = dupfinder ]; then
  grep -q "^PASS: the finder forgot its window" "$tmp/run.out" || fail "the duplicate finder steps did not run to their end"
  [ "$rc" -eq 0 ] || fail "$scenario run: exit status $rc"
  exit 0
fi
grep -q "^PASS: File > Save leaves the document saved" "$tmp/run.out" || fail "$scenario did not reach its save"
[ "$rc" -eq 0 ] || fail "$scenario run: exit status $rc"
cmp -s "$tmp/work.zddict" "$tmp/original.zddict" && fail "the saved file is unchanged"

ZD_SUBENTRY_SCENARIO=verify-$scenario ZD_SUBENTRY_EXPECTED="$tmp/expected.txt" ZD_SUBENTRY_DEMOTED="$tmp/demoted.zddict" \
  ZD_SUBENTRY_ORIGINAL="$tmp/original.zddict" timeout 150 "$prog" --nouserinteraction "$tmp/work.zddict" \
  >"$tmp/verify.out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/verify.out" >&2
grep -q "^FAIL:" "$tmp/verify.out" && fail "the reopened file is not as expected"
grep -q "^PASS: every other entry is there unchanged" "$tmp/verify.out" || fail "the check did not run"
[ "$rc" -eq 0 ] || fail "verify run: exit status $rc"
exit 0
