#!/usr/bin/env bash
# Runs the tools window check twice with one home folder: the first run switches the interface
# language, drives the Tools and Help commands and a watched folder; the second checks that the
# language was kept.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-xvfb" "$0" "$@"
fi
check=$1 catalog=$2 sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sample" "$work/sample.zddict"
# A fresh home for the pair of runs, so the first one starts from the built-in English.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache"
# unixODBC's user data-source file, which Tools > "Open ODBC configuration file" creates.
export ODBCINI="$work/home/.odbc.ini"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
ZD_TOOLS_CHECK=switch ZD_TOOLS_CATALOG="$catalog" ZD_TOOLS_WORK="$work" \
  ZD_TOOLS_SAMPLE_XML="$(dirname "$sample")/sample.xml" timeout -k 10 90 "$check" --nouserinteraction "$work/sample.zddict" || exit 1
ZD_TOOLS_CHECK=remembered ZD_TOOLS_CATALOG="$catalog" timeout -k 10 90 "$check" --nouserinteraction || exit 1
