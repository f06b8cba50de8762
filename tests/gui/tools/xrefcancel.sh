#!/usr/bin/env bash
# Tools > "[Experimental] Cross-reference resolver" over thousands of textual references,
# cancelled in its progress dialog; the saved file, opened again, holds what the run left.
# usage: xrefcancel.sh <zd_xrefresolver_scenario> <sample.zddict>
check=gui.tools.xrefresolver-cancel
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
export ZD_XREF_STATE="$tmp/state"
ZD_XREF_SCENARIO=cancel timeout -k 10 240 "$prog" "$tmp/work.zddict" >"$tmp/cancel.out" 2>&1
checks_ran "$tmp/cancel.out" $? "File > Save saved the document" "cancel run"
ZD_XREF_SCENARIO=cancelled timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/cancelled.out" 2>&1
checks_ran "$tmp/cancelled.out" $? "the reopened file holds what the cancelled run left" "reopened run"
exit 0
