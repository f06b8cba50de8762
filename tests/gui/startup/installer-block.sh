#!/usr/bin/env bash
# "BlockInstaller" in the application configuration: the named single-instance object is held
# while the program runs (seen by a script named on the command line) and free after it exits.
. "$(dirname "$0")/common.sh"

# A private program folder, so that its Data/AppConfig.txt is this test's own.
mkdir -p "$tmp/prog"
ln "$prog" "$tmp/prog/$name" 2>/dev/null || cp "$prog" "$tmp/prog/$name"
cp -r "$(dirname "$prog")/Data" "$tmp/prog/Data"
echo "BlockInstaller=ZdStartupTestBlock" >>"$tmp/prog/Data/AppConfig.txt"
cat >"$tmp/probe.lua" <<'LUA'
function main()
  local home = os.getenv("HOME")
  local lock = io.open(home .. "/ZdStartupTestBlock", "r")
  local out = io.open(home .. "/probe.txt", "w")
  out:write(lock and "held" or "free")
  out:close()
  if lock then lock:close() end
end
LUA
timeout -k 10 60 "$tmp/prog/$name" --nouserinteraction --autoexit --runluascript "$tmp/probe.lua" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
[ "$(cat "$HOME/probe.txt" 2>/dev/null)" = "held" ] || fail "the installer block was not held during the run"
[ -e "$HOME/ZdStartupTestBlock" ] && fail "the installer block is still held after exit"
in_order "<App:LuaArgs:1>" "ArgLuaExec:$tmp/probe.lua{}end-script" "<App:InitSuccess>"
exit 0
