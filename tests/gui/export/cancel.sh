#!/usr/bin/env bash
# File > Export attended: the progress dialog of a long HTML export is answered with Cancel (an
# Escape key sent to it from outside, as a user would press it); the export stops and the file
# already at the target stays as it was.
check=export-cancel
. "$(dirname "$0")/../checkenv.sh"
# An attended start asks nothing else first: usage-log consent given, no update check.
preseed_attended
ZD_EXPORT_CANCEL=1 timeout -k 10 150 "$1" >"$tmp/out" 2>&1 &
pid=$!
pressed=0
confirmed=0
while kill -0 "$pid" 2>/dev/null; do
  if grep -q "^EXPORTING" "$tmp/out" 2>/dev/null; then
    # The export options dialog first: Return takes its default button, OK.
    if [ "$confirmed" -eq 0 ]; then
      for w in $(xdotool search --name "^Export options" 2>/dev/null); do
        focus_window "$w" 2>/dev/null && xdotool key Return 2>/dev/null && confirmed=1
      done
    fi
    for w in $(xdotool search --name '^Saving$' 2>/dev/null); do
      xdotool windowfocus "$w" key Escape 2>/dev/null && pressed=1
    done
  fi
  sleep 0.05
done
wait "$pid"
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$confirmed" -eq 1 ] || fail "the export options dialog never appeared"
[ "$pressed" -eq 1 ] || fail "the progress dialog never appeared"
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: cancelled export done" "$tmp/out" || fail "the scenario did not run to its end"
exit 0
