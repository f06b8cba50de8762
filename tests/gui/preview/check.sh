#!/usr/bin/env bash
# The section preview's in-process checks with the two-section sample, then the printed PDF read
# back with pdftotext (the entry's text printed, the page's toolbars not).
# usage: check.sh <zd_preview_scenario> <sample.zddict> <screenshot folder>
check=preview
screen=1280x1024x24
source "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
command -v pdftotext >/dev/null || fail "pdftotext is missing (scripts/install-deps: poppler-utils)"
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_PREVIEW_SHOTS=$shots timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
pdf=$(sed -n 's/^PDF //p' "$tmp/out" | tail -1)
lemma=$(sed -n 's/^PRINTED //p' "$tmp/out" | tail -1)
[ -n "$pdf" ] && [ -s "$pdf" ] || fail "no PDF was printed"
grep -q '%PDF-' <<<"$(head -c 5 "$pdf")" || fail "the printed file is not a PDF"
pdftotext "$pdf" "$tmp/printed.txt" || fail "pdftotext cannot read the printed PDF"
grep -q -F "$lemma" "$tmp/printed.txt" || fail "the printed PDF lacks the entry's text '$lemma'"
echo "PASS: the printed PDF holds '$lemma'" >&2
# The page's header (its section title "English", style-set and snapshot toolbars) is not printed.
! grep -q -F "English" "$tmp/printed.txt" || fail "the printed PDF holds the preview's header toolbar"
echo "PASS: the printed PDF leaves out the preview's toolbars" >&2
exit 0
