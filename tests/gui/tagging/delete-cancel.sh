#!/usr/bin/env bash
# Entry > Delete tagged entries on a generated dictionary of 4000 entries, all tagged, in an
# attended run: the question is answered Yes, Cancel in the progress dialog is pressed halfway
# (a real click of the display), the report of what was deleted is answered OK; the entries
# already deleted are gone, the others untouched and still tagged, the document dirty.
# usage: delete-cancel.sh <zd_tagging_scenario> <zd_make_samples>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=tagging-delete-cancel
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
"$make" --large "$tmp/large.zddict" 4000 >/dev/null || fail "could not generate the dictionary"
# An attended start asks nothing else first: usage-log consent given, no update check.
printf '[ImprovementProgram]\nAlreadyAsked=1\nParticipate=0\n' >"$XDG_CONFIG_HOME/Brenlow/Common.conf"
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n' >"$conf"
ZD_TAG_SCENARIO=delete-cancel timeout 300 "$prog" "$tmp/large.zddict" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL|INFO):" "$tmp/out" >&2
grep -q "^FAIL:" "$tmp/out" && fail "a check failed"
grep -q "^PASS: the document is dirty" "$tmp/out" || fail "the scenario did not run to its end"
[ "$rc" -eq 0 ] || fail "exit status $rc"
exit 0
