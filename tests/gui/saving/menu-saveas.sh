#!/usr/bin/env bash
# File > Save As as a user does it: an attended editor with a changed document gets the native
# file's Save As menu command, the real save dialog is answered by typing the path into it, and the
# file must then hold the document. The unfinished file a killed save left beside that target is
# removed by this save, one in the backups folder by the start; files that are not provably
# leftovers of this program stay.
. "$(dirname "$0")/common.sh"
export ZD_SAVING_SCENARIO=menu-saveas
mkdir -p "$tmp/out" "$backups"
cp "$samples/sample.zddict" "$tmp/sample.zddict"
target="$tmp/out/menu copy.zddict"
export ZD_SAVING_TARGET=$target
# Nothing else may ask.
preseed_attended fonts
printf '[Projects]\nProjectFolder=%s\n' "$tmp/out" >>"$conf"

# Leftovers: a process that has ended, the live process of this script, and a stranger's file.
sh -c 'exit 0' &
dead=$!
wait "$dead"
cp "$samples/sample.zddict" "$target.tmp-$dead-0"
cp "$samples/sample.zddict" "$target.tmp-$$-0"
echo "not ours" >"$tmp/out/notes.txt.tmp-$dead-0"
cp "$samples/sample.zddict" "$backups/Recovery - x (2026-01-01 10h00m00).zddict.tmp-$dead-4"

"$prog" "$tmp/sample.zddict" >"$tmp/prog.out" 2>&1 &
pid=$!
stop() { failure_shot; kill -KILL "$pid" 2>/dev/null; cat "$tmp/prog.out" >&2; fail "$@"; }
for _ in $(seq 1 600); do
  grep -q "^DIALOG:" "$tmp/prog.out" && break
  kill -0 "$pid" 2>/dev/null || stop "the program ended before the menu command"
  sleep 0.1
done
grep -q "^DIALOG:" "$tmp/prog.out" || stop "the menu command was not sent"
# The save dialog: the program's file chooser, answered by typing the path into its name field;
# on a loaded machine the keys can reach it before it takes them, so while the same chooser is
# still up ten seconds later it is answered again.
. "$(dirname "$0")/../common/filedialogs.sh"
dialog=""
for _ in $(seq 1 300); do
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in Zedra*) ;; *) dialog=$w;; esac
  done
  [ -n "$dialog" ] && break
  kill -0 "$pid" 2>/dev/null || stop "the program ended before the save dialog"
  sleep 0.1
done
[ -n "$dialog" ] || stop "no save dialog appeared"
title=$(xdotool getwindowname "$dialog" 2>/dev/null)
type_into_chooser "$dialog" "$target" "ctrl+a"
since=$SECONDS
for _ in $(seq 1 900); do
  kill -0 "$pid" 2>/dev/null || break
  if [ $((SECONDS - since)) -ge 10 ] && [ "$(file_chooser "$pid" "$title")" = "$dialog" ]; then
    type_into_chooser "$dialog" "$target" "ctrl+a"
    since=$SECONDS
  fi
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && stop "the program did not end after the save"
wait "$pid"
checks_ran "$tmp/prog.out" $? "the native file driver is current" "run"
[ "$(head -c 15 "$target")" = "SQLite format 3" ] || fail "the target is not a native file"

# What Save As logs, it does.
in_log() { grep -n -F -m1 -- "$1" "$log" | cut -d: -f1; }
for text in "Frm: SaveAs:" "Let CSection windows know" "EntriesSaved" "ClearDirty" "ClearDeleted" "SaveAs: Done"; do
  [ -n "$(in_log "$text")" ] || fail "\"$text\" is not in the log"
done
[ "$(in_log "Let CSection windows know")" -lt "$(in_log "EntriesSaved")" ] || fail "the section windows were not told"

# Leftovers: the start removed the one in the backups folder, the save the target's.
[ -e "$target.tmp-$dead-0" ] && fail "the target's leftover is still there"
grep -q '\.tmp-' <<<"$(ls "$backups")" && fail "the backups folder's leftover is still there"
[ -e "$target.tmp-$$-0" ] || fail "the file of a running process was removed"
[ -e "$tmp/out/notes.txt.tmp-$dead-0" ] || fail "a file that is not a native file was removed"
removed_start=$(grep -n -F "Removed the unfinished file of an earlier save: $backups/" "$log" | cut -d: -f1)
removed_save=$(grep -n -F "Removed the unfinished file of an earlier save: $target.tmp-$dead-0" "$log" | cut -d: -f1)
[ -n "$removed_start" ] && [ "$removed_start" -lt "$(in_log "<App:FrameShown>")" ] || fail "the start did not remove the backups folder's leftover"
[ -n "$removed_save" ] && [ "$removed_save" -gt "$(in_log "Frm: SaveAs:")" ] || fail "the save did not remove its target's leftover"
exit 0
