#!/usr/bin/env bash
# The frame timer writes the automatic backup once its interval (the shortest, 60 s) has passed on
# the backup's clock, which the scenario moves: counting down half a second before, written at it.
. "$(dirname "$0")/common.sh"
export ZD_DOCS2_INTERVAL=1
run_scenario "the frame timer wrote the automatic backup at its interval"
grep -q "CreateAutoBackup:Locked" "$log" || fail "the automatic backup did not take the document's write lock"
exit 0
