#!/usr/bin/env bash
# The frame timer writes the automatic backup once its interval (the shortest, 60 s) has passed.
. "$(dirname "$0")/common.sh"
export ZD_DOCS2_INTERVAL=1
run_scenario "not before its interval"
grep -q "CreateAutoBackup:Locked" "$log" || fail "the automatic backup did not take the document's write lock"
exit 0
