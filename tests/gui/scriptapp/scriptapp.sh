#!/usr/bin/env bash
# The scripts' application functions in the real editor (see scriptapp_scenario.cpp): the popup
# measured with xwininfo, the message box clicked, bitmaps, the stress tester's queue and the
# refusals of the window functions.
# Arguments: the scenario program, the samples folder, the generator's list of registrations
# refused to document scripts.
check=gui.scriptapp.windows
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
samples=$2
command -v xwininfo >/dev/null || fail "xwininfo is needed"
command -v xmllint >/dev/null || fail "xmllint is needed"
preseed_attended fonts
python3 - "$tmp/image.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
raw = b"".join(b"\0" + b"\xff\x00\x00" * 4 for _ in range(4))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
png=$tmp/image.png
printf 'not an image' >"$tmp/fake.png"
cp "$samples/sample.zddict" "$tmp/sample.zddict"
ZD_SCRIPTAPP_DOC=$tmp/sample.zddict ZD_SCRIPTAPP_PNG=$png ZD_SCRIPTAPP_FAKEPNG=$tmp/fake.png ZD_SCRIPTAPP_DOCSCRIPTS=$3 \
  timeout -k 10 180 "$prog" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "the editor"
exit 0
