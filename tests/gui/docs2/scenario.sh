#!/usr/bin/env bash
# Merge, import, dropped files, backups and exports against the editor's main frame.
. "$(dirname "$0")/common.sh"
run_scenario "a dropped .zddict opens" --autoexit
grep -q "MergeDatasource:Locked" "$log" || fail "the merge did not take the document's write lock"
grep -q "CreateBackup:Locked" "$log" || fail "the manual backup did not take the document's write lock"
grep -q "A dropped script is not run without confirmation" "$log" || fail "the refused script was not logged"
exit 0
