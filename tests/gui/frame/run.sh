#!/usr/bin/env bash
# Runs the in-process window check of the main frame on a display of its own, with private
# HOME and XDG folders.
source "$(dirname "$0")/common.sh"
timeout -k 10 120 "$@"
