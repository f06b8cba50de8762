#!/usr/bin/env bash
# A text node of the sample dragged with the real pointer (xdotool) onto another translation's text
# with tree drag and drop on: the first start checks that the translation holds one text, the
# dragged one first, takes a screenshot of the section window and saves; the second start finds
# that one text in the file.
# usage: textdrag.sh <zd_tree_scenario> <sample.zddict> <shots folder>
source "$(dirname "$0")/../section/common.sh"
check=tree-textdrag
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_TREE_SCENARIO=textdrag ZD_TREE_SHOTS="$shots" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "Save wrote the document" "drag"
text=$(sed -n 's/^TEXT \(.*\)$/\1/p' "$tmp/out1")
[ -n "$text" ] || fail "the first run named no translation"
ZD_TREE_SCENARIO=textsaved ZD_TREE_TEXT="$text" timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" \
  >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the file gives back one text" "second start"
echo "text drag: $text kept across two starts"
