#!/usr/bin/env bash
# Tools > "[Experimental] Cross-reference resolver" answered through its dialog; the saved file,
# opened again, holds the link.
# usage: xrefresolver.sh <zd_xrefresolver_scenario> <sample.zddict>
check=gui.tools.xrefresolver
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
preseed_attended fonts
ZD_XREF_SCENARIO=resolve timeout -k 10 170 "$prog" "$tmp/work.zddict" >"$tmp/resolve.out" 2>&1
checks_ran "$tmp/resolve.out" $? "File > Save saved the document" "resolve run"
cmp -s "$tmp/work.zddict" "$sample" && fail "the saved file is unchanged"
ZD_XREF_SCENARIO=reopened timeout -k 10 150 "$prog" --nouserinteraction "$tmp/work.zddict" >"$tmp/reopened.out" 2>&1
checks_ran "$tmp/reopened.out" $? "the unmatched piece stayed as text" "reopened run"
exit 0
