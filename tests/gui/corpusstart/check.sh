#!/usr/bin/env bash
# The corpus program's start-up checks, run once unattended, once interactively and once with
# tools to run. The update check asks a loopback endpoint (updateserver.py): the interactive run
# asks it once with the program's name and version and stores its answer at shutdown, the
# unattended runs never ask; Help > Check for updates opens the update page in the browser, here
# a recorder standing in for the desktop's opener.
# usage: check.sh <zd_corpusstart_scenario>
check=corpusstart
app=zdCorpus
source "$(dirname "$0")/../checkenv.sh"
prog=$1
timeout -k 5 300 python3 "$(dirname "$0")/updateserver.py" "$tmp/server.port" "$tmp/asked" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
wait_until 100 "the update server's port" test -s "$tmp/server.port" || fail "the update server did not start"
port=$(cat "$tmp/server.port")
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$tmp/opened" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
export PATH=$tmp/bin:$PATH
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:%s/app/checkver.php\nUpdatePage=http://127.0.0.1:%s/page\n' \
  "$port" "$port" >"$conf"
query='app=UNKNOWN_15&v1=15&v2=1&v3=0&v4=4535'
for mode in unattended interactive tool; do
  args=()
  [ "$mode" = unattended ] && args=(--nouserinteraction)
  [ "$mode" = tool ] && args=(--nouserinteraction --tool CountTool --tool Missing --tool counttool)
  : >"$tmp/asked"
  ZD_SCENARIO_OPENED=$tmp/opened ZD_SCENARIO_UPDATE_PAGE="http://127.0.0.1:$port/page?$query" \
    timeout -k 10 60 "$prog" "${args[@]}" >"$tmp/$mode.out" 2>&1
  checks_ran "$tmp/$mode.out" $? "the checks ran to their end" "$mode"
  if [ "$mode" = interactive ]; then
    [ "$(cat "$tmp/asked")" = "/app/checkver.php?mode=app&$query" ] ||
      fail "the start-up check asked: $(cat "$tmp/asked")"
    grep -q -x "LatestVersion=99.0" "$conf" || fail "the endpoint's answer was not stored at shutdown"
    grep -q -x "NewVersionURL=https://dl.brenlow.example/corpus-99" "$conf" || fail "the download link was not stored"
  else
    [ -s "$tmp/asked" ] && fail "the $mode run asked the update endpoint: $(cat "$tmp/asked")"
  fi
done
exit 0
