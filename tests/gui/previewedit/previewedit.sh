#!/usr/bin/env bash
# Edit in preview with the sample dictionary: the first start types into the preview page and
# saves; the second start finds the typed text (and the kept bold markup) in the saved file.
# usage: previewedit.sh <zd_previewedit_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=previewedit
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"

ZD_PREVIEWEDIT_SCENARIO=edit ZD_PREVIEW_SHOTS=$shots timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "first run"
state=$(sed -n 's/^STATE \(.*\)$/\1/p' "$tmp/out1")
testate=$(sed -n 's/^TESTATE \(.*\)$/\1/p' "$tmp/out1")
[ -n "$state" ] || fail "the first run named no state"

ZD_PREVIEWEDIT_SCENARIO=saved ZD_PREVIEWEDIT_STATE="$state" ZD_PREVIEWEDIT_TESTATE="$testate" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the saved document holds the edits" "second run"
echo "edit in preview: kept across two starts"
