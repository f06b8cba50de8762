#!/usr/bin/env bash
# An unattended run exits 0 and logs the start-up phases, their timings and the shutdown in order;
# an option changed in the store between two runs is found by the second.
. "$(dirname "$0")/common.sh"

timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
[ -f "$log" ] || fail "no log at $log"

in_order "DATETIME        :" "PowerStatus init check done" "argv[1]=--nouserinteraction" \
  "InitTime[LoadUnihanDB]:" "moFontInit:" "InitTime[FontInit]:" "ZedraApp::Register_SortPlugins" \
  "zRegisterLuaBindings:" "InitTime[LoadOptions]:" \
  "InitTime[ErrReport]:" "InitTime[LoadUseFonts]:" \
  "<App:Frame>" "InitTime[CreateFrame]:" "InitTime[InitFrame]:" "<App:FrameShow>" \
  "InitTime[ShowFrame]:" "<App:FrameShown>" "<App:LuaArgs:0>" "<App:ArgRunTool:0>" \
  "<App:AutoExit>" "<App:InitSuccess>" "InitTime[AppOnInit]:" \
  "ZedraApp::OnExit" "~App" "App_Cleanup" "ErrReportSenderDone" "ZedraApp::Unregister_SortPlugins" \
  "~App: DoneCURL"
# Phase by phase: the application's marks and timings, exactly and in this order (the frame's own
# timings while it is created are its business, and the usage log's path is this run's).
phases=$(awk '/^InitTime\[CreateFrame\]/ {inframe = 0} !inframe && (/^<App:/ || /^InitTime\[/) {print} /^<App:Frame>$/ {inframe = 1}' "$log" |
  sed -E 's/:[0-9]+ms$//; s/^<App:ImprovementProgram:Init:.*>$/<App:ImprovementProgram:Init:PATH>/' | tr '\n' ' ')
if [ "$app" = "Zedra" ]; then
  expected="InitTime[LoadUnihanDB] InitTime[FontInit] InitTime[LangDB] \
InitTime[Plugins] InitTime[LoadOptions] <App:Controller> <App:SetController> InitTime[ErrReport] InitTime[LoadUseFonts] \
InitTime[InitChecker] InitTime[StressTest] InitTime[Plugins_Load] <App:Frame> InitTime[CreateFrame] <App:ControllerFrameInit> \
InitTime[InitFrame] <App:DottedFocus> <App:FrameShow> \
InitTime[ShowFrame] <App:FrameShown> <App:ImprovementProgram> <App:ImprovementProgram:Init:PATH> <App:ImprovementProgram:DT> \
<App:LuaArgs:0> <App:ArgRunTool:0> <App:AutoExit> <App:InitSuccess> InitTime[AppOnInit] "
else
  expected="InitTime[LoadUnihanDB] InitTime[FontInit] InitTime[LangDB] InitTime[Plugins] InitTime[LoadOptions] \
<App:Controller> <App:SetController> InitTime[ErrReport] InitTime[LoadUseFonts] <App:Frame> InitTime[CreateFrame] \
<App:ControllerFrameInit> InitTime[InitFrame] <App:DottedFocus> \
<App:FrameShow> InitTime[ShowFrame] <App:FrameShown> <App:LuaArgs:0> <App:ArgRunTool:0> <App:AutoExit> <App:InitSuccess> \
InitTime[AppOnInit] "
fi
[ "$phases" = "$expected" ] || fail "start-up phases differ: got \"$phases\""
last=$(grep -o 'InitTime\[[A-Za-z_]*\]:[0-9]*ms' "$log" | tail -n 1)
case "$last" in InitTime\[AppOnInit\]:*ms) ;; *) fail "last timing is \"$last\"";; esac
if [ "$app" = "Zedra" ]; then
  in_order "MONKEYS         : Compiled,Disabled" "InitTime[LoadUnihanDB]:" "InitTime[InitChecker]:" \
    "InitTime[StressTest]:" "Plugins_Load(" "InitTime[Plugins_Load]:" "<App:Frame>" \
    "<App:ImprovementProgram>" "<App:InitSuccess>" "ZedraApp::OnExit" "Plugins_Unload" "~App"
else
  in_order "size:pointer       : 64-bit" "<App:Frame>"
  grep -q -F "<App:ImprovementProgram>" "$log" && fail "the reader started a usage log"
  grep -q -F "MONKEYS" "$log" && fail "the reader logged the stress-test line"
  grep -q -F "Plugins_Load" "$log" && fail "the reader loaded plug-in modules"
fi
grep -q -F "<App:CheckNewVersion>" "$log" && fail "update check ran in an unattended run"
grep -q -F "[Frm:CreateStartPage]" "$log" || fail "no document was named, yet the start page was not built"
# The controller is created before the frame, bound to it after, and taken down at shutdown.
in_order "<App:Controller>" "<App:SetController>" "<App:Frame>" "<App:ControllerFrameInit>" \
  "~App" "CController::ControllerDone"
grep -q -F "timeEndPeriod" "$log" && fail "low power without reason"

# The options reached the store; switch one on and start again.
[ -f "$conf" ] || fail "no configuration store at $conf"
grep -q '^ForceLowPowerMode=' "$conf" || fail "ForceLowPowerMode not stored"
sed -i 's/^ForceLowPowerMode=.*/ForceLowPowerMode=1/' "$conf"
: >"$log"
timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1 || fail "second run failed"
in_order "PowerStatus init check done" "timeEndPeriod" "<App:InitSuccess>"
exit 0
