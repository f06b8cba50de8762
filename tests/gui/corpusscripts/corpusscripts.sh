#!/usr/bin/env bash
# The corpus program's scripts, on a corpus file of three texts:
# - zdcorpus --runluascript --autoexit: the script writes what it reached (the corpus's text count
#   through the controller, the document's dirty flag set and read back, the argument error of
#   SetDirty(1), a page fetched with zcFetch from a local server);
# - a script calling the controller's CloseApplication ends the program by itself;
# - Tools > Lua through the menu and the desktop's file chooser (corpusscripts_scenario.cpp).
# usage: corpusscripts.sh <zdcorpus> <zd_corpusscripts_scenario> <make_corpus_file>
check=corpusscripts
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
corpus_prog=$1 prog=$2 make=$3
work=$tmp/work
mkdir -p "$work/texts" "$HOME/Documents"
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
for n in one two three; do
  printf 'The %s sea is calm tonight. The tide is full, the moon lies fair.\n' "$n" >"$work/texts/$n.txt"
done
"$make" "$work/three.zdcorpus" "$work/texts/one.txt" "$work/texts/two.txt" "$work/texts/three.txt" \
  >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"

# A local page for zcFetch.
mkdir -p "$tmp/www"
printf 'corpus page' >"$tmp/www/page.txt"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$tmp/www" >"$tmp/server.out" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
served() { curl -s -o /dev/null --noproxy '*' "http://127.0.0.1:$port/page.txt"; }
wait_until 100 "the HTTP server on port $port" served || fail "the HTTP server did not start"

cat >"$work/reach.lua" <<LUA
function main()
  local f = assert(io.open("$work/reach.out", "w"))
  local doc = zGetCorpusDocument()
  f:write(string.format("texts %d\n", zController():GetCurrentCorpus():GetNumTexts()))
  doc:SetDirty(true)
  f:write("dirty " .. tostring(doc:IsDirty()) .. "\n")
  local ok, err = pcall(function() doc:SetDirty(1) end)
  f:write("setdirty1 " .. tostring(ok) .. " " .. tostring(err):gsub("\n", "|") .. "\n")
  f:write("fetch " .. zcFetch:Fetch("http://127.0.0.1:$port/page.txt") .. "\n")
  doc:SetDirty(false)
  f:close()
end
LUA
timeout -k 5 120 "$corpus_prog" "$work/three.zdcorpus" --runluascript "$work/reach.lua" --autoexit >"$tmp/reach.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the command-line script's run ended with status $rc"
[ -f "$work/reach.out" ] || fail "the command-line script wrote nothing"
cat "$work/reach.out" >&2
grep -qx "texts 3" "$work/reach.out" || fail "the script did not see the corpus's three texts"
grep -qx "dirty true" "$work/reach.out" || fail "SetDirty(true) was not read back by IsDirty"
grep -qF "setdirty1 false " "$work/reach.out" && grep -qF "error in function 'SetDirty'.|     argument #2 is 'number'; 'boolean' expected." "$work/reach.out" ||
  fail "SetDirty(1) did not raise the argument error"
grep -qx "fetch corpus page" "$work/reach.out" || fail "zcFetch did not reach the local server"

# A script that closes the program: the call answers true and the program ends by itself.
cat >"$work/close.lua" <<LUA
function main()
  local answer = zController():CloseApplication()
  local f = assert(io.open("$work/close.out", "w"))
  f:write(tostring(answer) .. "\n")
  f:close()
end
LUA
timeout -k 5 120 "$corpus_prog" "$work/three.zdcorpus" --runluascript "$work/close.lua" >"$tmp/close.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the program closed by a script ended with status $rc (124: it did not close)"
grep -qx "true" "$work/close.out" 2>/dev/null || fail "CloseApplication did not answer true: $(cat "$work/close.out" 2>/dev/null)"
grep -rqs "CCorpusFrame::CloseApplication" "$XDG_DATA_HOME" || fail "the frame's close is not in the log"

# Tools > Lua through the menu; the chooser is answered here by typing.
ZD_SCENARIO_WORK=$work timeout -k 10 200 "$prog" "$work/three.zdcorpus" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "the menu scenario's exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the menu scenario did not run to its end"
[ "$answered" -eq 3 ] || fail "$answered file dialogs answered, expected 3"
echo "corpus scripts: the command line reached the corpus, the document and the network; a script closed the program; Tools > Lua showed a script's answer, its change of the corpus and an error with its line"
exit 0
