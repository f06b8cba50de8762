#!/usr/bin/env bash
# A program started with --nouserinteraction --autoexit must open and exit 0 by itself.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../scripts/with-xvfb" "$0" "$@"
fi
timeout -k 10 60 "$1" --nouserinteraction --autoexit
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "autoexit: $1 exited with $rc" >&2
  exit 1
fi
