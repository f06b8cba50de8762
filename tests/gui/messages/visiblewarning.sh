#!/usr/bin/env bash
# Visible warnings of the editor: shown in a real warning box, answered with a click, when someone
# is there; only logged in an unattended run.
# Arguments: the scenario program and the samples folder.
check=gui.messages.visiblewarning
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
# The only box of these runs is the one under test.
preseed_attended fonts

run() {  # run <mode> [program options...]
  local mode=$1
  shift
  cp "$samples/sample.zddict" "$tmp/doc.zddict"
  ZD_WARNING_SCENARIO=$mode ZD_WARNING_FILE=$tmp/doc.zddict timeout -k 10 120 "$prog" "$@" >"$tmp/out" 2>&1
  checks_ran "$tmp/out" $? "the scenario ran to its end" "$mode"
}

echo "--- interactive" >&2
run interactive
echo "--- unattended" >&2
run unattended --nouserinteraction
exit 0
