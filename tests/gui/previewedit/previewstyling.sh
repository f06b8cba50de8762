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

ZD_PREVIEWSTYLE_SCENARIO=edit timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"

ZD_PREVIEWSTYLE_SCENARIO=saved timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the saved document holds the styling" "second run"
echo "styling in preview: kept across two starts"
