#!/usr/bin/env bash
# The display switches, the tool items' icons and the preview's developer tools in the real editor
# (switches_scenario.cpp). When the scenario has asked for the developer tools, the inspector's
# window is looked for here by name among the display's windows (xdotool search --name) and the
# answer handed back to the scenario.
# usage: switches.sh <scenario program>
check=control-switches
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
preseed_attended
# Menus show their items' images (the desktop's choice; the bare virtual display's default hides
# them), so that the Tools menu's shot shows the tool's icon.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-menu-images=true\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
prog=$1
work=$tmp/work
mkdir -p "$work"
shots=${ZD_SCREENSHOTS:-}

inspector_shown() {
  grep -q . <<<"$(timeout -k 10 10 xdotool search --onlyvisible --name 'Inspector' 2>/dev/null)"
}

ZD_SCENARIO_WORK=$work ZD_SCREENSHOTS=$shots timeout -k 10 240 "$prog" >"$tmp/out" 2>&1 &
pid=$!
wait_until 600 "the scenario's request for the developer tools" grep -q "^devtools: asked" "$tmp/out" ||
  { failure_shot; kill "$pid" 2>/dev/null; fail "the scenario never asked for the developer tools"; }
if wait_until 300 "the inspector's window" inspector_shown; then
  echo "inspector windows: $(xdotool search --onlyvisible --name 'Inspector' getwindowname %@ 2>/dev/null | tr '\n' ';')" >&2
  echo found >"$work/inspector.new"
else
  echo missing >"$work/inspector.new"
fi
mv "$work/inspector.new" "$work/inspector"
wait "$pid"
rc=$?
checks_ran "$tmp/out" "$rc" "switches done" "switches"
exit 0
