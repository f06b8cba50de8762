#!/usr/bin/env bash
# A damaged or foreign file named on the command line ends the unattended run with a clear error
# in the log and exit status 1, not a crash; a missing file likewise.
. "$(dirname "$0")/common.sh"

head -c 6000 "$samples/sample.zddict" >"$tmp/damaged.zddict"
printf 'this is not a dictionary\n' >"$tmp/text.zddict"
for f in damaged.zddict text.zddict missing.zddict; do
  rm -f "$log"
  timeout -k 10 90 "$prog" --nouserinteraction --autoexit "$tmp/$f" >"$tmp/out" 2>&1
  rc=$?
  [ "$rc" -eq 1 ] || fail "$f: exit status $rc (1 expected)"
  grep -q -F "Removing from MRU: $tmp/$f" "$log" || fail "$f: the failed load is not in the log"
  grep -q -E "DOC_LOAD_FAILED|could not be loaded" "$log" || fail "$f: no load-error report in the log"
done
exit 0
