#!/usr/bin/env bash
# Two runs of the settings-dialog check on one private configuration store: the first edits,
# the second finds the edits.
check=settings
. "$(dirname "$0")/../checkenv.sh"
# The desktop folder chooser keeps its settings in memory (no session bus here).
export GSETTINGS_BACKEND=memory
timeout -k 10 120 "$1" || fail "first run failed"
grep -q '^MaxDepth=12$' "$conf" || fail "MaxDepth=12 not in $conf"
timeout -k 10 60 "$1" --second || fail "second run failed"
