#!/usr/bin/env bash
# Tools > "Auto-link sound/image/video files" on a PostgreSQL database (medialinksdb_scenario.cpp)
# on the run's own throwaway server, with WAV files written here by Python's wave module and a PNG
# by ImageMagick: Bob holds apple and the first bank checked out while Admin links the files;
# Admin's run shows one summary box naming both among the skipped and no box of the edit gate per
# held entry; the free entries are linked and saved. With "hex" as third argument the same two
# editors meet Tools > "Automatically substitute hex entities with their Unicode characters"
# instead (gui.tools.hexentitiesdb): one report box names the held entries, the others decoded.
# usage: medialinksdb.sh <scenario program> <sample.zddict> [hex]
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=gui.tools.medialinksdb
[ "${3:-}" = hex ] && check=gui.tools.hexentitiesdb
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v convert >/dev/null || fail "ImageMagick's convert is not installed (scripts/install-deps)"
preseed_attended fonts
. "$(dirname "$0")/../database/pgcheck.sh"
bob="" admin=""
pg_kill_pids() { echo "$bob $admin"; }
work=$tmp/work media=$tmp/work/media
mkdir -p "$media/sub"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
python3 - "$media" <<'PY' || fail "the WAV files could not be written"
import sys, wave
for name in ("apple.wav", "bank_1.wav", "bank_2.wav", "sub/bird.wav", "zebra.wav"):
    with wave.open(sys.argv[1] + "/" + name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 800)
PY
convert -size 60x40 xc:orange "$media/apple.png" || fail "the PNG could not be written"
export ZD_MEDIADB_TOOL=${3:-media} ZD_MEDIADB_WORK=$work ZD_MEDIADB_MEDIA=$media ZD_MEDIADB_SOURCE="zdpg|zd_"
source="odbc|zdpg|zd_"

ZD_MEDIADB_ROLE=setup timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/setup.out" 2>&1
checks_ran "$tmp/setup.out" $? "the database is set up" "setup"

stop() {
  failure_shot
  kill -KILL ${bob:+"$bob"} ${admin:+"$admin"} 2>/dev/null
  cat "$tmp/bob.out" "$tmp/admin.out" >&2 2>/dev/null
  fail "$@"
}
ZD_MEDIADB_ROLE=bob timeout -k 10 480 "$prog" "Bob:secret?$source" >"$tmp/bob.out" 2>&1 &
bob=$!
bob_holds() { grep -q "^bob: holds" "$tmp/bob.out" 2>/dev/null || ! kill -0 "$bob" 2>/dev/null; }
wait_until 1500 "Bob's check-outs" bob_holds
grep -q "^bob: holds" "$tmp/bob.out" || stop "Bob did not check apple and the first bank out"

ZD_MEDIADB_ROLE=admin timeout -k 10 420 "$prog" "Admin:Vortu?$source" >"$tmp/admin.out" 2>&1
rc_admin=$?
touch "$work/done"
wait "$bob"
rc_bob=$?
bob=""
checks_ran "$tmp/admin.out" $rc_admin "the scenario ran to its end" "Admin"
checks_ran "$tmp/bob.out" $rc_bob "the scenario ran to its end" "Bob"
if [ "$check" = gui.tools.hexentitiesdb ]; then
  echo "$check: one report naming the entries Bob held, no box of the edit gate per entry; the others decoded"
else
  echo "$check: one summary naming the entries Bob held, no box of the edit gate per entry; the files of the held entries skipped, the others linked"
fi
exit 0
