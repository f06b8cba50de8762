#!/usr/bin/env bash
# The corpus program's start-up checks, run once unattended, once interactively and once with
# tools to run.
# usage: check.sh <zd_corpusstart_scenario>
check=corpusstart
app=zdCorpus
source "$(dirname "$0")/../checkenv.sh"
prog=$1
for mode in unattended interactive tool; do
  args=()
  [ "$mode" = unattended ] && args=(--nouserinteraction)
  [ "$mode" = tool ] && args=(--nouserinteraction --tool CountTool --tool Missing --tool counttool)
  timeout -k 10 60 "$prog" "${args[@]}" >"$tmp/$mode.out" 2>&1
  checks_ran "$tmp/$mode.out" $? "the checks ran to their end" "$mode"
done
exit 0
