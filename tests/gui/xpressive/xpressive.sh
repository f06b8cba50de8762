#!/usr/bin/env bash
# The rule-based importer in the real editor (xpressive_scenario.cpp) with "/App" "Experimental"
# on: the folder chooser of "Input files" is answered here by typing the folder the scenario asks
# for, as a user would. Then a start with the option off, and the reader with it on, whose Tools
# menus have no such entry.
# usage: xpressive.sh <scenario program> <data/samples> <reader scenario program>
check=xpressive
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2

# The folder chooser: the visible window titled "Choose input directory" (GTK's chooser does not
# carry the program's pid, and the check's display holds no other program).
folder_chooser() {
  xdotool search --onlyvisible --name '^Choose input directory$' 2>/dev/null | tail -n 1
}

work=$tmp/work
mkdir -p "$work/src"
cp "$samples/sample.zddict" "$work/sample.zddict"
printf 'the colour\nblue color 7\n' >"$work/src/a.txt"
printf 'w\xc3\xb6rd 42\n' | iconv -f UTF-8 -t UTF-16 >"$work/src/b.txt"
printf '[App]\nExperimental=1\n' >>"$conf"
# The chooser opens on the working folder rather than on recent files (where typing a folder
# into its location field does nothing), as a user may have it set.
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
printf "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n" >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$work/shots timeout -k 10 160 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
pid=$!
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$work/answer" ] && win=$(folder_chooser "$pid") && [ -n "$win" ]; then
    path=$(cat "$work/answer")
    rm -f "$work/answer"
    {
      focus_window "$win"
      sleep 0.5
      xdotool key ctrl+l
      sleep 0.3
      xdotool type --delay 10 "$path/"
      sleep 1
      # End leaves the completion offered in the field; Return opens the folder; Open chooses it.
      xdotool key End
      sleep 0.3
      xdotool key Return
      sleep 1
      [ -n "$(folder_chooser "$pid")" ] && xdotool key alt+o
    } 2>/dev/null
    answered=$((answered + 1))
  fi
  sleep 0.2
done
rc=0
wait "$pid" || rc=$?
grep -E "^(PASS|FAIL|NOTE|ANSWER):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^DONE" "$tmp/out" || fail "the scenario did not run to its end"
[ "$answered" -eq 1 ] || fail "$answered folder choosers answered, expected 1"
[ -f "$work/shots/xpressive-layout.png" ] || fail "no screenshot of the layout"
[ -f "$work/shots/xpressive-parsed.png" ] || fail "no screenshot of the parsed entries"

# The option off: no entry.
sed -i 's/^Experimental=1$/Experimental=0/' "$conf"
ZD_XPRESSIVE_EXPECT_ENTRY=0 timeout -k 10 120 "$prog" --nouserinteraction >"$tmp/out2" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out2" >&2
[ "$rc" -eq 0 ] || fail "option-off run: exit status $rc"
grep -q "^DONE" "$tmp/out2" || fail "option-off run did not run to its end"
# The reader, with the option on in its own settings: no entry.
printf '[App]\nExperimental=1\n' >>"$XDG_CONFIG_HOME/Brenlow/zdReader.conf"
ZD_XPRESSIVE_EXPECT_ENTRY=0 timeout -k 10 120 "$3" --nouserinteraction >"$tmp/out3" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out3" >&2
[ "$rc" -eq 0 ] || fail "reader run: exit status $rc"
grep -q "^DONE" "$tmp/out3" || fail "reader run did not run to its end"
echo "xpressive: the importer through the Tools menu, rules typed, files pre-processed, segmented, parsed and post-processed (rules and Lua), saved and reopened"
exit 0
