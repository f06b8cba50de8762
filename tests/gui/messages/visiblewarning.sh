#!/usr/bin/env bash
# Visible warnings of the editor: shown in a real warning box, answered with a click, when someone
# is there; only logged in an unattended run.
# Arguments: the scenario program and the samples folder.
check=gui.messages.visiblewarning
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
# The usage-log question was answered before and the update check asks a closed loopback port, so
# the only box of these runs is the one under test.
printf '[ImprovementProgram]\nAlreadyAsked=1\nParticipate=0\n' >"$XDG_CONFIG_HOME/Brenlow/Common.conf"
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n' >"$conf"
printf '[UserInterface]\nDontShowMissingFontsWarning=1\n' >>"$conf"

run() {  # run <mode> [program options...]
  local mode=$1
  shift
  cp "$samples/sample.zddict" "$tmp/doc.zddict"
  ZD_WARNING_SCENARIO=$mode ZD_WARNING_FILE=$tmp/doc.zddict timeout 120 "$prog" "$@" >"$tmp/out" 2>&1
  local rc=$?
  grep -E "^(PASS|FAIL):" "$tmp/out" >&2
  [ "$rc" -eq 0 ] || fail "$mode: exit status $rc"
  grep -q "^FAIL:" "$tmp/out" && fail "$mode: a step failed"
  grep -q "^PASS: the scenario ran to its end" "$tmp/out" || fail "$mode: the scenario did not run to its end"
  return 0
}

echo "--- interactive" >&2
run interactive
echo "--- unattended" >&2
run unattended --nouserinteraction
exit 0
