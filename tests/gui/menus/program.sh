#!/usr/bin/env bash
# The real program with the sample dictionary: its window shows (screenshot kept), the log shows
# the menu bar built and the main toolbar made for the loaded document, and it exits cleanly.
# usage: program.sh <program> <window title> <log folder name> <document> <screenshot> <window-shot>
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-xvfb" -s "-screen 0 1280x1024x24" "$0" "$@"
fi
prog=$1 title=$2 logdir=$3 doc=$4 shot=$5 windowshot=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$(dirname "$shot")"
cp "$doc" "$tmp/sample.zddict"
"$windowshot" "$shot" "$title" "$prog" --nouserinteraction "$tmp/sample.zddict" || exit 1
log=$(find "$XDG_DATA_HOME" -path "*$logdir/Log.txt" | head -n 1)
[ -n "$log" ] || { echo "menus: no log file under $XDG_DATA_HOME" >&2; exit 1; }
fail() { echo "menus: $*" >&2; tail -n 40 "$log" >&2; exit 1; }
grep -q "CFrameWindow::InitMenus" "$log" || fail "the menu bar was not built"
grep -q "InitToolbar ContainerSize=" "$log" || fail "no main toolbar was made for the document"
echo "ok: menus and toolbar of $title, screenshot $shot"
