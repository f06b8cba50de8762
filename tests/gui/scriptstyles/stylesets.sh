#!/usr/bin/env bash
# A user's script clones a style set into the document (the structure dialog and the preview of all
# style sets show it) and hides, then toggles back, the examples of the output order (the preview
# follows; Evt_OutputOrderChanged fires once with a sender, never without).
# usage: stylesets.sh <zd_scriptstyles_scenario> <sample.zddict> <screenshot folder>
check=gui.scriptstyles.stylesets
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
preseed_attended fonts
ZD_SCRIPTSTYLES_FILE=$tmp/work.zddict ZD_SCRIPTSTYLES_SHOTS=$shots timeout -k 10 170 "$prog" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "run"
exit 0
