#!/usr/bin/env bash
# The corpus program's start-up checks, run once unattended and once interactively.
# usage: check.sh <zd_corpusstart_scenario>
check=corpusstart
app=zdCorpus
source "$(dirname "$0")/../checkenv.sh"
prog=$1
for mode in unattended interactive; do
  args=()
  [ "$mode" = unattended ] && args=(--nouserinteraction)
  timeout 60 "$prog" "${args[@]}" >"$tmp/$mode.out" 2>&1
  rc=$?
  grep -E "^(PASS|FAIL):" "$tmp/$mode.out" >&2
  grep -q "^FAIL:" "$tmp/$mode.out" && fail "$mode: a check failed"
  grep -q "^PASS: the checks ran to their end" "$tmp/$mode.out" || fail "$mode: the checks did not run to their end"
  [ "$rc" -eq 0 ] || fail "$mode: exit status $rc"
done
exit 0
