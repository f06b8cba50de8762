#!/usr/bin/env bash
# Replace all on a generated dictionary of 20,000 entries: Edit > Replace, the pronunciations'
# "/" replaced by "|", the question answered Yes, Cancel clicked in the progress dialog a third of
# the way; the summary's count of changed entries is what the file holds after Save (counted here
# with xmllint over the saved document's native XML), and no entry holds both characters.
# usage: cancel.sh <zd_search_scenario> <zd_make_samples>
check=search-cancel
log_lines=${log_lines:-200}
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
timeout -k 10 120 "$make" --fixture 20000 "$tmp/fixture" short >/dev/null || fail "could not generate the dictionary"
ZD_CONF_FILE=$conf ZD_SEARCH_CANCEL=1 ZD_SEARCH_FILE=$tmp/fixture.zddict \
  timeout -k 10 400 "$prog" --nouserinteraction "$tmp/fixture.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
changed=$(sed -n 's/^CHANGED \([0-9]*\)$/\1/p' "$tmp/out" | tail -n 1)
[ -n "$changed" ] && [ "$changed" -gt 0 ] || fail "the run printed no count of changed entries"
xml=$tmp/fixture.zddict.xml
[ -s "$xml" ] || fail "the saved document was not written as XML"
count() { timeout -k 10 60 xmllint --xpath "count($1)" "$xml"; }
with_new=$(count "//Lemma[contains(@Pronunciation,'|')]") || fail "xmllint could not read the saved XML"
with_both=$(count "//Lemma[contains(@Pronunciation,'|') and contains(@Pronunciation,'/')]")
[ "$with_new" = "$changed" ] || fail "the summary says $changed entries changed, the saved file has $with_new"
[ "$with_both" = 0 ] || fail "$with_both saved entries are changed only in part"
echo "PASS: the saved file holds the change in exactly the $changed entries the summary names, each whole"
exit 0
