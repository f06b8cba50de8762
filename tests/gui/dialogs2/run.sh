#!/usr/bin/env bash
# Runs the dialog checks on the current display, or on a virtual one when there is none.
# usage: run.sh <program> <English catalogue> <screenshot folder>
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-xvfb" -s "-screen 0 1280x1024x24" "$0" "$@"
fi
mkdir -p "$3"
timeout -k 10 150 "$@"
