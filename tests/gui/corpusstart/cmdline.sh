#!/usr/bin/env bash
# The corpus program started from its command line: an unattended automatic-exit run writes the
# environment block, the start-up marks and the ordered shutdown's lines to Log64.txt in order;
# started through the converter's link it runs and logs as the converter; a script given with
# --runluascript runs; a linked-mode address of another computer is refused with a message.
# usage: cmdline.sh <zdcorpus>
check=corpusstart.cmdline
app=zdCorpus
source "$(dirname "$0")/../checkenv.sh"
prog=$1
log=$XDG_DATA_HOME/zdCorpus/Log64.txt

# in_order <file> <fixed string>...: every string appears, each on a later line than the one before.
in_order() {
  local file=$1 line=0 n
  shift
  for s in "$@"; do
    n=$(grep -n -F -m1 -- "$s" <<<"$(tail -n "+$((line + 1))" "$file")" | cut -d: -f1)
    [ -n "$n" ] || { echo "missing after line $line: $s"; return 1; }
    line=$((line + n))
  done
}

timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/plain.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "an automatic-exit run exited with $rc"
[ -f "$log" ] || fail "no Log64.txt in the per-user data folder"
[ -n "$(find "$HOME" -type d -name Add-ons 2>/dev/null)" ] || fail "the add-ons folder was not made"
dashes=-------------------------------------------------
why=$(in_order "$log" "$dashes" "DATETIME: " "Application version: 15.1.0.4535" \
  "App major version: 15" "Operating System: " "Locale          : " "Build date/time : " "AppPathFull: " \
  "AppPath    : " "LogFilename: $log" "LibDataPath: " "DataPath   : " "AppDataPath: " "ExecPath   :" \
  "g_sLogFilename  : $log" "Log level       : 1" "Cores/CPUs      : " "64-bit          : YES" \
  "Size(wchar_t)   : 4" "Size(wchar_t)    : 4" "OS description  : " "Free memory     : " \
  "InitializeWin32MemInfo:" "$dashes" "args[3]" "argv[0]=$prog" "argv[2]=--autoexit" "CController::InitModel" \
  "Window settings: Maximized (0 0, 780 585)" "CController::InitView" \
  "<App:LuaArgs:0>" "<App:ArgRunTool:0>" "<App:AutoExit>" "CController::DoneView" \
  "~App" "~App: Cleanup" "CController::DoneModel" "~App: ErrorReportSender" "~App: NewVersion" \
  "~App: SaveOptions" "~App: UnregisterIO" "~App: Converters" "~App: LanguageDB" "~App: Font" \
  "~App: Unicode" "~App: Unihan" "~App: Loc" "~App: Config" "~App: CURL" "~App: Done!") ||
  fail "start-up and shutdown log: $why"

ln -s "$(readlink -f "$prog")" "$tmp/zdconvert"
timeout -k 10 60 "$tmp/zdconvert" --nouserinteraction --autoexit >"$tmp/convert.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the converter link exited with $rc"
clog=$XDG_DATA_HOME/zdConvert/Log64.txt
[ -f "$clog" ] || fail "the converter writes no log of its own"
grep -q -F "argv[0]=$tmp/zdconvert" "$clog" || fail "the converter's log does not name its program"
grep -q -F "AppDataPath: " "$clog" && grep -F "AppDataPath: " "$clog" | grep "/Data/zdConvert$" >/dev/null ||
  fail "the converter's data folder is not its own"

out=$tmp/script-ran.txt
cat >"$tmp/write.lua" <<LUA
function main()
  local f = assert(io.open("$out", "w"))
  f:write("ran")
  f:close()
end
LUA
timeout -k 10 60 "$prog" --nouserinteraction --runluascript "$tmp/write.lua" --autoexit >"$tmp/lua.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the script run exited with $rc"
[ "$(cat "$out" 2>/dev/null)" = ran ] || fail "the script given with --runluascript did not run"
grep -q -F "ArgLuaExec:$tmp/write.lua{" "$log" || fail "the script run is not logged"

timeout -k 10 60 "$prog" --nouserinteraction --linked 10.1.2.3:31230 --token secret-token --autoexit \
  >"$tmp/linked.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the refused linked run exited with $rc"
grep -q -F "Linked mode refused" "$log" || fail "a remote linked-mode host is not refused"
grep -F "MSG:" "$log" | grep -F "10.1.2.3" >/dev/null || fail "the refusal is not shown as a message"
grep -q -F "secret-token" "$log" && fail "the linked-mode token is written to the log"
echo "$check: passed"
exit 0
