#!/usr/bin/env bash
# The start page and spell checking: the scenario's in-process checks with a recent document and
# a backup made from the sample dictionary; the screenshots stay in the given folder.
# usage: check.sh <zd_spellstart_scenario> <sample.zddict> <screenshot folder>
check=spellstart
screen=1280x1024x24
source "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
[ -f /usr/share/hunspell/en_US.dic ] || fail "Debian's English dictionary is missing (scripts/install-deps: hunspell-en-us)"
mkdir -p "$tmp/scenario/recent docs" "$tmp/scenario/backups" "$tmp/scenario/recovery"
cp "$sample" "$tmp/scenario/recent docs/café #1.zddict" || fail "no sample dictionary at $sample"
cp "$sample" "$tmp/scenario/backups/2026-12-14 sample.zddict"
ZD_SCENARIO_DIR=$tmp/scenario ZD_SPELL_SHOTS=$shots timeout -k 10 150 "$prog" --nouserinteraction >"$tmp/out" 2>&1
rc=$?
grep "^marked:" "$tmp/out" >&2
checks_ran "$tmp/out" $rc "the checks ran to their end" "run"
[ -s "$shots/spellcheck-marked.png" ] || fail "no screenshot of the marked word"
echo "PASS: screenshot kept as $shots/spellcheck-marked.png" >&2
exit 0
