#!/usr/bin/env bash
# "Batch process files" (batchtools_scenario.cpp, ZD_BATCH_CHECK=convert) on a corpus file of three
# images (a JPEG and a PNG of desktop-base, the JPEG scaled up, a BMP made from another) and a one-minute video made
# by ffmpeg; Cancel is pressed while ffmpeg encodes the video. Checks here: the JPEG and PNG became
# WebP files webpinfo accepts and the BMP a PNG of the same pixels, each with its source's
# modification time; nothing was written beside the video and the work folders hold nothing.
# usage: convert.sh <zd_batchtools_scenario> <make_corpus_file>
check=batchconvert
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
for t in cwebp dwebp webpinfo convert compare ffmpeg; do
  command -v "$t" >/dev/null || fail "$t is missing: webp, imagemagick and ffmpeg are installed by scripts/install-deps"
done
jpg=/usr/share/desktop-base/lines-theme/login/sddm-preview.jpg
png=/usr/share/desktop-base/emerald-theme/grub/grub-16x9.png
bmpfrom=/usr/share/desktop-base/joy-theme/grub/grub-4x3.png
[ -f "$jpg" ] && [ -f "$png" ] && [ -f "$bmpfrom" ] || fail "desktop-base is installed by scripts/install-deps"
work=$tmp/work
mkdir -p "$work" "$HOME/Documents"
# Large enough that every program run of the images lasts beyond the runner's 50 ms waits, so the
# dialog shows each file while it is worked on.
convert "$jpg" -resize 200% -quality 92 "$work/a picture.jpg" || fail "convert made no JPEG"
cp "$png" "$work/b picture.png"
convert "$bmpfrom" -resize 400% "$work/c picture.bmp" || fail "convert made no BMP"
ffmpeg -v error -y -f lavfi -i testsrc2=duration=60:size=640x360:rate=25 -f lavfi -i sine=duration=60 \
  -c:v mpeg4 -q:v 3 -c:a pcm_s16le -shortest "$work/d film.avi" || fail "ffmpeg made no video"
for f in "$work"/*; do touch -d "2011-03-04 05:06:07.123456789" "$f"; done
"$make" "$work/media.zdcorpus" "$work/a picture.jpg" "$work/b picture.png" "$work/c picture.bmp" \
  "$work/d film.avi" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"

ZD_BATCH_CHECK=convert timeout -k 10 300 "$prog" "$work/media.zdcorpus" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"

want=$(stat -c %y "$work/a picture.jpg")
for f in "a picture.jpg.webp" "b picture.png.webp"; do
  [ -f "$work/$f" ] || fail "no $f"
  webpinfo "$work/$f" >/dev/null 2>&1 || fail "$f is no valid WebP file"
  [ "$(stat -c %y "$work/$f")" = "$want" ] || fail "$f lost its source's modification time"
done
[ -f "$work/c picture.bmp.png" ] || fail "the BMP gave no PNG"
[ "$(compare -metric AE "$work/c picture.bmp" "$work/c picture.bmp.png" null: 2>&1)" = "0" ] || fail "the BMP's PNG has other pixels"
[ "$(stat -c %y "$work/c picture.bmp.png")" = "$want" ] || fail "the BMP's PNG lost its modification time"
grep -q "h265" <<<"$(ls "$work")" && fail "something was written beside the cancelled video: $(ls "$work")"
left=$(find "$XDG_CACHE_HOME/zdCorpus/batch" -type f 2>/dev/null | head -3)
[ -z "$left" ] || fail "work files were left: $left"
echo "batch convert: JPEG and PNG to WebP, BMP to PNG with their times; Cancel during the video ended ffmpeg, nothing left"
exit 0
