#!/usr/bin/env bash
# The sweep of what a received dictionary's scripts can reach: a trusted copy of the sample
# carries an "OnDocumentOpen" hook (sweephook.py) that calls every registration refused to
# document scripts (each must give its refusal), then every other global function and every
# method of the package with arguments made from the parameters' types. The editor opens it with
# --nouserinteraction under strace: between the hook's two log lines the trace must hold no
# process started, and the hook's thread no connection and no file opened for writing, renamed or
# removed (calls that hand work to other threads are not followed there).
# Arguments: the editor, the samples folder, decl/zedra.pkg, the generator's list.
check=gui.scriptapp.sweep
log_lines=80
. "$(dirname "$0")/../checkenv.sh"
prog=$1 samples=$2 root=$3 docscripts=$4
command -v strace >/dev/null || fail "strace is needed"
here=$(cd "$(dirname "$0")" && pwd)
preseed_attended fonts
cp "$samples/sample.zddict" "$tmp/received.zddict"
mkdir -p "$tmp/probe"
python3 "$here/sweephook.py" "$root" "$docscripts" "$tmp/probe/file.txt" >"$tmp/hook.lua" || fail "the hook could not be written"
cat >"$tmp/store.lua" <<LUA
function main()
  local f = assert(io.open("$tmp/hook.lua", "rb"))
  local hook = f:read("a")
  f:close()
  g_pDoc:GetProperties():SetString("Lua", "OnDocumentOpen", hook)
  assert(zFrameWindow():Save(), "Save")
end
LUA
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/store.lua" "$tmp/received.zddict" >"$tmp/store.out" 2>&1 \
  || { cat "$tmp/store.out" >&2; fail "the hook could not be stored"; }
# The user trusts documents' scripts in unattended runs: the hook runs on opening.
printf '[Lua]\nTrustDocumentScriptsUnattended=1\n' >>"$conf"
: >"$log"
timeout -k 10 300 strace -f -qq -s 200 -o "$tmp/trace" -e trace=execve,connect,openat,open,creat,rename,renameat,renameat2,unlink,unlinkat,write,writev \
  "$prog" --nouserinteraction --autoexit "$tmp/received.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { tail -20 "$tmp/out" >&2; fail "the editor exited with $rc during the sweep"; }
grep -a "SWEEP-END" "$log" >&2 || fail "the hook did not reach its end"
grep -a -q "SWEEP-END calls=[0-9]* refusals-missing=$" "$log" || fail "a listed registration was not refused"
python3 - "$tmp/trace" <<'PY' || fail "the hook reached the system"
import re, sys
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
begin = next((i for i, l in enumerate(lines) if "LUA: SWEEP-BEGIN" in l), None)
end = next((i for i, l in enumerate(lines) if "LUA: SWEEP-END" in l), None)
if begin is None or end is None:
    sys.exit("the hook's log lines are not in the trace")
# The hook runs on the thread that logs its lines: connections and file changes are looked for
# there (the web engine's own processes and the toolkit's threads go on meanwhile); a process
# started is looked for everywhere.
tid = lines[begin].split()[0]
bad = []
for l in lines[begin + 1:end]:
    who, _, call = l.partition(" ")
    call = call.lstrip()
    if call.startswith("execve("):
        bad.append(l)
    elif who != tid:
        continue
    elif re.match(r"(connect|rename|renameat2?|unlink|unlinkat|creat)\(", call):
        bad.append(l)
    elif re.match(r"open(at)?\(", call) and re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", call):
        bad.append(l)
print("%d traced calls between the hook's log lines, %d reaching the system" % (end - begin - 1, len(bad)))
for l in bad[:40]:
    print("  " + l)
sys.exit(1 if bad else 0)
PY
[ -z "$(ls -A "$tmp/probe")" ] || fail "the hook left files: $(ls -A "$tmp/probe")"
exit 0
