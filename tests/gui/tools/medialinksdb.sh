#!/usr/bin/env bash
# Tools > "Auto-link sound/image/video files" on a shared PostgreSQL database (the run's own
# throwaway server) while a second editor, Bob, holds two of the entries the media files name:
# Admin's run shows one summary box naming both among the skipped and no box of the edit gate
# per held entry; the free entry is linked (medialinks_scenario.cpp, roles dbsetup, dbbob, dbadmin).
# usage: medialinksdb.sh <zd_medialinks_scenario> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=gui.tools.medialinksdb
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
command -v convert >/dev/null || fail "ImageMagick's convert is not installed (scripts/install-deps)"
preseed_attended fonts
. "$(dirname "$0")/../database/pgcheck.sh"
bob="" admin=""
pg_kill_pids() { echo "$bob $admin"; }
work=$tmp/work media=$tmp/media
mkdir -p "$work" "$media/sub"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
python3 - "$media" <<'PY' || fail "the WAV files could not be written"
import sys, wave
for name in ("apple.wav", "bank_2.wav", "sub/bird.wav", "zebra.wav"):
    with wave.open(sys.argv[1] + "/" + name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 800)
PY
convert -size 60x40 xc:orange "$media/apple.png" || fail "the PNG could not be written"
export ZD_MEDIA_WORK=$work ZD_MEDIA_FOLDER=$media ZD_MEDIA_SOURCE="zdpg|zd_"
source="odbc|zdpg|zd_"

ZD_MEDIA_SCENARIO=dbsetup timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/setup.out" 2>&1
checks_ran "$tmp/setup.out" $? "the database is set up" "setup"

stop() {
  kill -KILL ${bob:+"$bob"} ${admin:+"$admin"} 2>/dev/null
  cat "$tmp/bob.out" "$tmp/admin.out" >&2 2>/dev/null
  fail "$@"
}
ZD_MEDIA_SCENARIO=dbbob timeout -k 10 480 "$prog" "Bob:secret?$source" >"$tmp/bob.out" 2>&1 &
bob=$!
bob_holds() { grep -q "^bob: holds" "$tmp/bob.out" 2>/dev/null || ! kill -0 "$bob" 2>/dev/null; }
wait_until 1500 "Bob's check-outs" bob_holds
grep -q "^bob: holds" "$tmp/bob.out" || stop "Bob did not check the two entries out"

ZD_MEDIA_SCENARIO=dbadmin timeout -k 10 420 "$prog" "Admin:Vortu?$source" >"$tmp/admin.out" 2>&1
rc_admin=$?
touch "$work/done"
wait "$bob"
rc_bob=$?
bob=""
checks_ran "$tmp/admin.out" $rc_admin "the scenario ran to its end" "Admin"
checks_ran "$tmp/bob.out" $rc_bob "the scenario ran to its end" "Bob"
echo "$check: one summary naming the entries Bob holds, no box of the edit gate per entry"
exit 0
