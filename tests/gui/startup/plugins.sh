#!/usr/bin/env bash
# Plug-in modules at start-up: a module in the user's plug-in folder is loaded, its tool runs from
# the command line and it is unloaded at exit; a plug-in file named on the command line of an
# unattended run is not installed. Arguments: the editor and the test plug-in module.
. "$(dirname "$0")/common.sh"
module=$2
plugins=$XDG_DATA_HOME/$app/Plugins
mkdir -p -m 700 "$plugins"
install -m 600 "$module" "$plugins/testtool.zdplugin"

timeout -k 10 60 "$prog" --nouserinteraction --autoexit --tool "Shared test tool" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc although the plug-in's tool exists"; }
in_order "InitTime[StressTest]:" "Plugins_Load: Loading plugin: \"$plugins/testtool.zdplugin\"" \
  "InitTime[Plugins_Load]:" "<App:Frame>" "<App:ArgRunTool:1>" "ArgRunTool:Shared test tool{" \
  "ZedraApp::OnExit" "Plugins_Unload" "~App: DoneCURL"
grep -q -F "Failed to load plugin" "$log" && fail "the plug-in did not load"

# A module others may write to is refused; the run goes on.
chmod 666 "$plugins/testtool.zdplugin"
: >"$log"
timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1 || fail "a refused module stopped the run"
grep -q -F "Plugins_Load: Loading plugin:" "$log" && grep -q -F "Plugins_Load: Failed to load plugin" "$log" \
  || fail "a module writable by others was not refused"
rm -f "$plugins/testtool.zdplugin"

# Installing needs a user's yes: unattended it is refused and nothing is copied.
cp "$module" "$tmp/Other.ZDPLUGIN"
: >"$log"
timeout -k 10 60 "$prog" --nouserinteraction --autoexit "$tmp/Other.ZDPLUGIN" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] || fail "an unattended plug-in installation did not fail cleanly (exit $rc)"
in_order "Open(" "Plugin_Install refused" "<App:AutoExit>"
[ -e "$plugins/Other.ZDPLUGIN" ] && fail "the plug-in file was installed without consent"
exit 0
