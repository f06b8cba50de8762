#!/usr/bin/env bash
# Runs the HTML view check on the current display, or on a virtual one when there is none.
# WebKitGTK on a virtual X display without GPU: with accelerated compositing the page is drawn off
# screen and screenshots come out blank (scripts and links work either way); software GL.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-xvfb" -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export LIBGL_ALWAYS_SOFTWARE=1
# Each run gets its own home so the web engine's caches never touch the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
timeout -k 10 150 "$@"
