#!/usr/bin/env bash
# Closes the editor over unsaved changes and answers the real question dialog, once per answer:
# Yes writes the change before the window closes, No closes without writing, Cancel keeps the
# window open with the change (the scenario then leaves with No). Without user interaction nothing
# is asked and the file is left as it was. A later unattended run of the same program reads the
# document back to see what reached the file.
# Arguments: the scenario program and the samples folder.
check=gui.messages.closequestion
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
# The only question of these runs is the one under test.
preseed_attended

run() {  # run <mode> <text of the run's last PASS line> [program options...]
  local mode=$1 last=$2
  shift 2
  ZD_CLOSE_SCENARIO=$mode ZD_CLOSE_FILE=$tmp/doc.zddict timeout -k 10 120 "$prog" "$@" >"$tmp/out" 2>&1
  checks_ran "$tmp/out" $? "$last" "$mode"
}

for answer in yes no cancel unattended; do
  echo "--- answer $answer" >&2
  cp "$samples/sample.zddict" "$tmp/doc.zddict"
  before=$(sha256sum <"$tmp/doc.zddict")
  if [ "$answer" = unattended ]; then
    run "$answer" "the window closes" --nouserinteraction
  else
    run "$answer" "the window closes"
  fi
  after=$(sha256sum <"$tmp/doc.zddict")
  if [ "$answer" = yes ]; then
    [ "$before" != "$after" ] || fail "yes: the document file was not written"
    run verify-changed "the change was written before closing" --nouserinteraction --autoexit
  else
    [ "$before" = "$after" ] || fail "$answer: the document file was written"
    run verify-unchanged "the change was not written" --nouserinteraction --autoexit
  fi
done
exit 0
