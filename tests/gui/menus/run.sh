#!/usr/bin/env bash
# Runs the in-process window check of the menus on a display of its own, with private HOME and
# XDG folders.
check=menus
screen=1280x1024x24
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
timeout -k 10 120 "$@"
