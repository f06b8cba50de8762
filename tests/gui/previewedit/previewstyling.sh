#!/usr/bin/env bash
# Styling commands in the preview with the sample dictionary: the first start styles a field value
# with markup and a translation with styling elements, and saves; the second start finds exactly
# that entry in the saved file.
# usage: previewstyling.sh <zd_previewstyling_scenario> <sample.zddict>
source "$(dirname "$0")/../section/common.sh"
check=previewstyling
prog=$1 sample=$2
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_PREVIEWSTYLE_EXPECTED="$tmp/apple.xml"

ZD_PREVIEWSTYLE_SCENARIO=edit timeout 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out1" >&2
grep -q "^FAIL:" "$tmp/out1" && fail "a check of the first run failed"
grep -q "^PASS: Save wrote the document" "$tmp/out1" || fail "the first run did not reach its end"
[ "$rc" -eq 0 ] || fail "first run: exit status $rc"

ZD_PREVIEWSTYLE_SCENARIO=saved timeout 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out2" >&2
grep -q "^FAIL:" "$tmp/out2" && fail "the saved document is not as styled"
grep -q "^PASS: the saved document holds the styling" "$tmp/out2" || fail "the second run did not reach its end"
[ "$rc" -eq 0 ] || fail "second run: exit status $rc"
echo "styling in preview: kept across two starts"
