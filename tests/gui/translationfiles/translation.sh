#!/usr/bin/env bash
# A termbase, a translation memory and a localisation file written by translate-toolkit (with
# Hebrew, Arabic and Cyrillic text) opened through File > Open in the real editor or reader (the
# scenario program translation_scenario.cpp), each file dialog answered here by typing the path
# the scenario asks for into the toolkit's file chooser, as a user would. The TMX the editor saved
# through File > Save is then read by translate-toolkit's own TMX class: the changed segment is
# there, and the two-line segment the editor did not touch still has its line break and tab.
# usage: translation.sh <scenario program> <editor|reader> <folder for the screenshots>
check=translation-$2
screen=1280x1024x24
[ "$2" = reader ] && app=zdReader
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
kind=$2
shots=$3
preseed_attended fonts
for tool in csv2tbx po2tmx po2xliff xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done

work=$tmp/work
mkdir -p "$work"
cat >"$work/terms.csv" <<'CSV'
"source","target"
"house","בית"
"dog","كلب"
"cat","Кошка"
CSV
cat >"$work/strings.po" <<'PO'
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "house"
msgstr "בית"

msgid "Open <b>file</b>\n& go"
msgstr "Öffnen\nund\tlos"
PO
csv2tbx "$work/terms.csv" "$work/terms.tbx" >/dev/null 2>&1 || fail "csv2tbx failed"
po2tmx -l de "$work/strings.po" "$work/memory.tmx" >/dev/null 2>&1 || fail "po2tmx failed"
po2xliff "$work/strings.po" "$work/strings.xlf" >/dev/null 2>&1 || fail "po2xliff failed"

mkdir -p "$shots"
ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$shots timeout -k 5 ${ZD_SCENARIO_TIMEOUT:-170} "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL|ANSWER):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || { grep -v "Gtk-\|dconf" "$tmp/out" | tail -30 >&2; fail "scenario exit status $rc"; }
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^DONE" "$tmp/out" || fail "the scenario did not run to its end"
expected=3
[ "$kind" = reader ] && expected=2
[ "$answered" -eq "$expected" ] || fail "$answered file dialogs answered, expected $expected"

if [ "$kind" = editor ]; then
  units=$(/usr/bin/python3 - "$work/memory.tmx" <<'PY'
import sys
from translate.storage import tmx
for u in tmx.tmxfile.parsefile(sys.argv[1]).units:
    print(ascii(u.source) + "=" + ascii(u.target))
PY
) || fail "translate-toolkit could not read the saved TMX"
  grep -qxF "'house'='\u05d1\u05d9\u05ea \u05d7\u05d3\u05e9'" <<<"$units" ||
    fail "the saved TMX lacks the changed segment: $units"
  grep -qxF "'Open <b>file</b>\n& go'='\xd6ffnen\nund\tlos'" <<<"$units" ||
    fail "the saved TMX lost a unit or the line break or tab of its segments: $units"
fi
echo "translation files ($kind): TBX, TMX$([ "$kind" = editor ] && echo ", XLIFF") opened through File > Open ($answered dialogs answered)"
exit 0
