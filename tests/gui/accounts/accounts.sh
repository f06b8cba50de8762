#!/usr/bin/env bash
# User management in the real editor (accounts_scenario.cpp) with the sample: the first start
# switches user management on, adds, edits rights, deletes, restores and purges accounts through
# the dialog and saves; a start with a wrong password opens nothing; a start as "lex" with the
# right one finds the accounts and rights as set.
# usage: accounts.sh <zd_accounts_scenario> <sample.zddict> <screenshot folder>
check=accounts
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_ACCOUNTS_SCENARIO=accounts ZD_ACCOUNTS_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "accounts"
# The data-source text carries the log-on: "user:password?path".
ZD_ACCOUNTS_SCENARIO=refused timeout -k 10 120 "$prog" --nouserinteraction "lex:secret1?$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "wrong password"
ZD_ACCOUNTS_SCENARIO=saved timeout -k 10 120 "$prog" --nouserinteraction "lex:Secret1?$tmp/sample.zddict" >"$tmp/out3" 2>&1
checks_ran "$tmp/out3" $? "the scenario ran to its end" "log-on as lex"
for shot in accounts-added accounts-purged accounts-readonly; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "user management: accounts and rights set through the dialog, saved, and logged on with"
