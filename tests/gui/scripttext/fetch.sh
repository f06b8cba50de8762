#!/usr/bin/env bash
# zcFetch:Fetch from a command-line script of the editor against a local HTTP server (a free
# port): a page and a file holding a zero byte come back as their bytes up to that byte; a file
# address is refused with the reason.
check=scripttext.fetch
log_lines=60
. "$(dirname "$0")/../checkenv.sh"
prog=$1
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

www=$tmp/www
mkdir -p "$www"
printf '<!doctype html>\n<title>Λέξη</title><p>שלום 😀 café</p>\n' >"$www/page.html"
printf 'before\0after' >"$www/zero.bin"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$www" >"$tmp/server.out" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
served() { curl -s -o /dev/null --noproxy '*' "http://127.0.0.1:$port/page.html"; }
wait_until 100 "the HTTP server on port $port" served || fail "the HTTP server did not start"

cat >"$tmp/fetch.lua" <<LUA
local function save(path, bytes)
  local f = assert(io.open(path, "wb"))
  f:write(bytes)
  f:close()
end
function main()
  local page, url = zcFetch:Fetch("http://127.0.0.1:$port/page.html")
  assert(url == "http://127.0.0.1:$port/page.html", "the second result is the text passed")
  save("$tmp/page.out", page)
  save("$tmp/zero.out", (zcFetch:Fetch("http://127.0.0.1:$port/zero.bin")))
  local ok, err = pcall(function() return zcFetch:Fetch("file://$www/page.html") end)
  save("$tmp/file.out", tostring(ok) .. " " .. tostring(err))
  local ok2, err2 = pcall(function() return zcFetch:Fetch("http://127.0.0.1:$port/missing") end)
  save("$tmp/missing.out", tostring(ok2) .. " " .. tostring(err2))
end
LUA
timeout -k 10 90 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/fetch.lua" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "zedra exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the script failed"
cmp "$www/page.html" "$tmp/page.out" || fail "the page's bytes differ"
printf 'before' >"$tmp/zero.expected"
cmp "$tmp/zero.expected" "$tmp/zero.out" || fail "the body is not cut at its zero byte"
grep -q -F "false" "$tmp/file.out" && grep -q -F "Fetch: only http and https addresses are fetched" "$tmp/file.out" ||
  fail "a file address was not refused: $(cat "$tmp/file.out")"
grep -q -F "false" "$tmp/missing.out" && grep -q -F "Fetch: " "$tmp/missing.out" ||
  fail "a missing page was not reported: $(cat "$tmp/missing.out")"
exit 0
