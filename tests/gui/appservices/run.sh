#!/usr/bin/env bash
# Runs a window check on the current display, or on a virtual one when there is none.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-xvfb" "$0" "$@"
fi
timeout -k 10 90 "$@"
