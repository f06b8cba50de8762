#!/usr/bin/env bash
# The Lua tools and the developer aids through the Tools menu (luadevaids_scenario.cpp): the
# scripts are written here and typed into the file dialogs; the GUID read back by xclip and
# parsed by Python's uuid; the screenshot checked by pngcheck, its size by identify and its
# pixels against the screen taken by import at once; then the start option --tool "Take screenshot".
# usage: luadevaids.sh <scenario program> <sample.zddict> <screenshot folder>
check=luadevaids
. "$(dirname "$0")/toolcheck.sh"
cat >"$work/hello.lua" <<'LUA'
function main() return "hello " .. 6 * 7 end
LUA
cat >"$work/broken.lua" <<'LUA'
local x = 1
error("deliberate failure " .. x)
LUA
cat >"$work/count.lua" <<LUA
local f = assert(io.open("$work/lemmas.txt", "a"))
f:write(gCurrentEntry:GetLemmaSign(), "\n")
f:close()
entry_runs = (entry_runs or 0) + 1
return "runs " .. entry_runs
LUA
ZD_LUA_WORK="$work" ZD_LUA_SHOTS="$shots" timeout -k 10 200 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1 &
pid=$!
# Reads the clipboard as another program does once the scenario copied the GUID, and the screen
# once it saved its screenshot (the scenario waits meanwhile, serving the clipboard).
(
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$work/copied" ]; then
      rm -f "$work/copied"
      timeout 20 xclip -o -selection clipboard >"$work/clip.txt" 2>/dev/null
      echo done >"$work/clip.done"
    fi
    if [ -f "$work/shot.path" ]; then
      timeout 20 import -window root "$work/root.png" 2>/dev/null
      mv "$work/shot.path" "$work/shot.path.read"
      echo done >"$work/root.done"
    fi
    # sound sleep: a poll's pause while the scenario runs, bounded by its lifetime
    sleep 0.2
  done
) &
answer_file_dialogs "$work" "$pid"
checks_ran "$tmp/out" "$rc" "the Lua tools and the developer aids ran through the Tools menu" "Lua tools and aids"
[ "$answered" -eq 3 ] || fail "$answered file dialogs answered, expected 3"
# The clipboard: the box's text, the registry form parsed by uuid, the initializer rebuilt.
python3 - "$work/clip.txt" "$work/guid.said" <<'PY' || fail "the GUID on the clipboard is not what the box said or does not parse"
import sys, uuid
clip = open(sys.argv[1]).read().strip()
said = open(sys.argv[2]).read().strip()
assert clip == said, (clip, said)
init, reg = clip.split(" | ")
u = uuid.UUID(reg)
f = u.fields
mine = "{ 0x%08X, 0x%04X, 0x%04X, { %s } }" % (f[0], f[1], f[2], ", ".join("0x%02X" % b for b in u.bytes[8:]))
assert mine == init, (mine, init)
assert "{%s}" % str(u).upper() == reg
PY
# The screenshot: a valid PNG of the screen's size, nearly equal to the screen taken at once.
shot=$(head -n 1 "$work/shot.path.read")
[ -s "$shot" ] || fail "no screenshot at \"$shot\""
case "$(basename "$shot")" in Zedra_screenshot_[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\ [0-9][0-9]h[0-9][0-9]-[0-9][0-9].png) ;;
  *) fail "the screenshot's name $(basename "$shot") is not <app>_screenshot_<date> <time>.png" ;; esac
pngcheck -q "$shot" >/dev/null || fail "pngcheck refuses $shot"
[ "$(identify -format '%wx%h' "$shot")" = 1280x1024 ] || fail "the screenshot is $(identify -format '%wx%h' "$shot"), not 1280x1024"
diff=$(compare -metric AE "$shot" "$work/root.png" null: 2>&1 >/dev/null | cut -d' ' -f1)
echo "INFO: the screenshot differs from the screen taken at once in $diff pixels" >&2
[ "${diff%.*}" -lt 13000 ] 2>/dev/null || fail "the screenshot differs from the screen in $diff pixels (of 1310720)"
shot2=$(head -n 1 "$work/shot2.path")
[ -s "$shot2" ] && [ "$shot2" != "$shot" ] && [ -s "$shot" ] || fail "a second screenshot did not keep the first: $shot2"
# The start option runs the tool by its caption.
before=$(find "$HOME" -name '*_screenshot_*.png' | wc -l)
timeout -k 10 60 "$prog" --nouserinteraction --autoexit --tool "Take screenshot" >"$tmp/out2" 2>&1 ||
  fail "the --tool run ended with status $?"
new=$(find "$HOME" -name '*_screenshot_*.png' -newer "$work/root.png" | grep -v -F -e "$shot" -e "$shot2" | head -n 1)
[ "$(find "$HOME" -name '*_screenshot_*.png' | wc -l)" -eq $((before + 1)) ] && [ -n "$new" ] ||
  fail "--tool \"Take screenshot\" wrote no new screenshot"
pngcheck -q "$new" >/dev/null || fail "pngcheck refuses $new"
[ "$(identify -format '%wx%h' "$new")" = 1280x1024 ] || fail "the --tool screenshot is not 1280x1024"
[ -s "$shots/missing-glyphs.png" ] || fail "no screenshot missing-glyphs.png"
echo "Lua tools and developer aids: result and error boxes, per-entry runs, GUID on the clipboard, screenshots"
