#!/usr/bin/env bash
# Tools > "Auto-link sound/image/video files" on a copy of the sample beside media files written
# here (Python's wave module, ImageMagick's convert); the saved file, opened again, holds the links.
# usage: medialinks.sh <zd_medialinks_scenario> <sample.zddict> <screenshot folder>
check=gui.tools.medialinks
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2 shots=$3
command -v xdotool >/dev/null || fail "xdotool is not installed (scripts/install-deps)"
command -v convert >/dev/null || fail "ImageMagick's convert is not installed (scripts/install-deps)"
dict=$tmp/dict
mkdir -p "$dict/sub" "$shots"
cp "$sample" "$dict/work.zddict" || fail "no sample dictionary at $sample"
python3 - "$dict" <<'PY' || fail "the WAV files could not be written"
import sys, wave
for name in ("apple.wav", "bank_2.wav", "sub/bird.wav", "zebra.wav"):
    with wave.open(sys.argv[1] + "/" + name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 800)
PY
convert -size 60x40 xc:orange "$dict/apple.png" || fail "the PNG could not be written"
: >"$dict/apple.mp3"
preseed_attended fonts
ZD_MEDIA_SHOTS="$shots" timeout -k 10 170 "$prog" "$dict/work.zddict" >"$tmp/link.out" 2>&1
checks_ran "$tmp/link.out" $? "File > Save saved the document" "link run"
cmp -s "$dict/work.zddict" "$sample" && fail "the saved file is unchanged"
[ -s "$shots/medialinks-preview.png" ] || fail "no screenshot medialinks-preview.png"
ZD_MEDIA_SCENARIO=reopened timeout -k 10 150 "$prog" --nouserinteraction "$dict/work.zddict" >"$tmp/reopened.out" 2>&1
checks_ran "$tmp/reopened.out" $? "the reopened file holds the links" "reopened run"
exit 0
