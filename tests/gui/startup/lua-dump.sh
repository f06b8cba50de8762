#!/usr/bin/env bash
# The script package as each program registers it: a command-line script lists every constant
# with its value, every class with its base, collector, constructor and delete, and every member
# and global variable; the editor's and the reader's listings are identical and match the tables
# of tests/scripting/data (checked with the generator's manifest for the variables' types).
#   lua-dump.sh <zedra> <zdreader> <python3> <manifest>
check=startup.luadump
. "$(dirname "$0")/../checkenv.sh"
data=$(cd "$(dirname "$0")/../../scripting/data" && pwd)
editor=$1 reader=$2 python=$3 manifest=$4
for prog in "$editor" "$reader"; do
  name=$(basename "$prog")
  if [ "$name" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
  log=$XDG_DATA_HOME/$app/Log.txt
  ZD_LUA_DUMP=$tmp/$name.txt timeout -k 10 60 "$prog" --nouserinteraction --autoexit --runluascript "$data/dump.lua" >"$tmp/out" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
  [ -s "$tmp/$name.txt" ] || fail "$name wrote no listing"
  grep -q -F "zRegisterLuaBindings: 94 class(es)" "$log" || fail "$name logged other counts"
done
diff "$tmp/$(basename "$editor").txt" "$tmp/$(basename "$reader").txt" >&2 || fail "the editor's and the reader's packages differ"
"$python" "$data/check_dump.py" "$tmp/$(basename "$editor").txt" "$manifest" >&2 || fail "the package differs from the tables"
exit 0
