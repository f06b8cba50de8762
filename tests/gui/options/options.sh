#!/usr/bin/env bash
# Tools > Options in the editor or the reader (options_scenario.cpp), on one private home over
# several starts: the first run's OK and Cancel, read back from the configuration file with
# Python's configparser; a restart that shows the same values; the dialog's size on a small and a
# large virtual screen, read with xwininfo. The folder chooser is answered from outside.
# usage: options.sh <scenario program> <sample.zddict>
check=options
screen=1280x1024x24
prog=$1 sample=$2
case "$(basename "$prog")" in *reader*) app=zdReader ;; *) app=Zedra ;; esac
source "$(dirname "$0")/../checkenv.sh"
source "$(dirname "$0")/../common/filedialogs.sh"
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
work=$tmp/work
mkdir -p "$work/shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
export ZD_OPTIONS_WORK=$work
preseed_attended fonts

# The configuration file as Python reads it: "<group>/<key>=<value>" lines, sorted.
read_conf() {
  python3 - "$conf" <<'PY'
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
for s in c.sections():
    for k, v in c[s].items():
        print(f"{s}/{k}={v}")
PY
}
value() { read_conf | awk -v k="$1=" 'index($0, k) == 1 {print substr($0, length(k) + 1); exit}'; }
# The font entry of the tree item: "<font>|<size>".
tree_font() {
  python3 - "$conf" "$(cat "$work/treeguid")" <<'PY'
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
f = c["UserInterface/Fonts"] if c.has_section("UserInterface/Fonts") else {}
for i in range(int(f.get("Entries", "0"))):
    if f.get(f"Entry{i}ID", "").upper() == sys.argv[2].strip().upper():
        print(f.get(f"Entry{i}Font", "") + "|" + f.get(f"Entry{i}Size", ""))
PY
}

# Each phase of a start ends with this line: a start of two phases shows it twice.
phases_ended() {  # phases_ended <out> <phases>
  [ "$(grep -c "^PASS: the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "$1")" -eq "$2" ] ||
    fail "$(basename "$1"): not all of its $2 phases ran to their end"
}

run() {  # run <phase> <out>
  ZD_OPTIONS_PHASE=$1 timeout -k 10 240 "$prog" "$work/sample.zddict" >"$work/$2" 2>&1 &
  answer_file_dialogs "$work" $!
}

run first first.out
checks_ran "$work/first.out" "$rc" "the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "first run"
[ "$answered" -ge 1 ] || fail "the folder chooser was not answered"
[ "$(value Projects/ProjectFolder)" = "$work/projects" ] || fail "Projects/ProjectFolder is \"$(value Projects/ProjectFolder)\""
[ "$(value Backups/BackupFolder)" = "$work/backups" ] || fail "Backups/BackupFolder is \"$(value Backups/BackupFolder)\""
[ "$(value Backups/AutomaticBackupInterval)" = "900" ] || fail "Backups/AutomaticBackupInterval is \"$(value Backups/AutomaticBackupInterval)\""
[ "$(value Backups/DoAutomaticBackups)" = "0" ] || fail "Backups/DoAutomaticBackups is \"$(value Backups/DoAutomaticBackups)\""
[ "$(tree_font | cut -d'|' -f2)" = "14.000000" ] || fail "the tree item's stored font is \"$(tree_font)\""
[ "$(value Localisation/CatalogFile)" = "$(cat "$work/catalogue")" ] || fail "Localisation/CatalogFile is \"$(value Localisation/CatalogFile)\""
echo "PASS: configparser reads the folders, 900 seconds, no automatic backups, the tree at 14.000000 and the catalogue kept by Cancel"
for page in general shortcuts fonts preferences; do
  [ -s "$work/shots/$page.png" ] || fail "no screenshot of the $page page"
done
if [ -n "${ZD_GUI_FAILURE_SHOTS:-}" ]; then
  mkdir -p "$ZD_GUI_FAILURE_SHOTS/../options-$app" && cp "$work"/shots/*.png "$ZD_GUI_FAILURE_SHOTS/../options-$app/"
fi

# A restart that shows the first run's values, closed with Escape; then, in the same start, the
# Shortcuts page: Ctrl+Shift+L typing "x" added and stored; a second addition cancelled.
run second+keys second.out
checks_ran "$work/second.out" "$rc" "the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "second run and shortcuts"
phases_ended "$work/second.out" 2
[ "$(value Projects/ProjectFolder)" = "$work/projects" ] || fail "Escape changed the stored project folder"
python3 - "$conf" <<'PY' || fail "the stored shortcuts are not as set"
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
k = c["Keyboard"]
rows = [(k.get(f"Entry{i}KeyCode"), k.get(f"Entry{i}Flags"), k.get(f"Entry{i}Text")) for i in range(int(k["Entries"]))]
assert ("76", "5", "x") in rows, rows
assert not any(r[0] == "75" and r[1] == "5" for r in rows), "the cancelled shortcut was stored"
PY
echo "PASS: configparser reads the shortcut Ctrl+Shift+L (key code 76, flags 5) typing x, and not the cancelled one"
# A restart in which Ctrl+Shift+L still types "x"; then, in the same start, Save through the file
# dialog; the file read with Python; loaded again under a fresh home; a file with a script (the
# question answered No) and a file of another format.
run keys-again+keys-save keys-again.out
checks_ran "$work/keys-again.out" "$rc" "the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "restart after the shortcuts and save"
phases_ended "$work/keys-again.out" 2
python3 - "$work" <<'PY' || fail "the saved shortcut file is not as the list"
import struct, sys
work = sys.argv[1]
data = open(f"{work}/keys.zdkeys", "rb").read()
assert data[:8] == bytes.fromhex("fdfcfbfa01000000"), data[:8].hex()
count, = struct.unpack_from("<i", data, 8)
rows = open(f"{work}/list-saved.txt", encoding="utf-8").read().splitlines()
assert count == len(rows), (count, len(rows))
pos, texts = 12, []
for _ in range(count):
    key, n = struct.unpack_from("<ii", data, pos); pos += 8
    texts.append(data[pos:pos + 2 * n].decode("utf-16-le")); pos += 2 * n
    pos += 4
assert pos == len(data), "bytes after the last entry"
assert texts == [r.split("\t", 1)[1] for r in rows], texts
def entry(key, text, flags):
    t = text.encode("utf-16-le")
    return struct.pack("<ii", key, len(t) // 2) + t + struct.pack("<i", flags)
lua = [entry(77, "m", 1), entry(78, "$LUA$:print('hi')", 1), entry(79, "o", 1)]
open(f"{work}/lua.zdkeys", "wb").write(bytes.fromhex("fdfcfbfa01000000") + struct.pack("<i", 3) + b"".join(lua))
open(f"{work}/bad.zdkeys", "wb").write(bytes.fromhex("fdfcfbfa02000000") + struct.pack("<i", 1) + entry(80, "p", 1))
PY
echo "PASS: the saved file begins fd fc fb fa 01 00 00 00 and holds the list's shortcuts in its order"
fresh=$tmp/fresh
mkdir -p "$fresh/home" "$fresh/config/Brenlow" "$fresh/data"
cp "$XDG_CONFIG_HOME/Brenlow/Common.conf" "$fresh/config/Brenlow/"
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n[UserInterface]\nDontShowMissingFontsWarning=1\n' >"$fresh/config/Brenlow/$app.conf"
HOME=$fresh/home XDG_CONFIG_HOME=$fresh/config XDG_DATA_HOME=$fresh/data run keys-load keys-load.out
checks_ran "$work/keys-load.out" "$rc" "the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "load run"
python3 - "$work" <<'PY' || fail "the loaded shortcuts are not as saved"
import sys
work = sys.argv[1]
read = lambda n: open(f"{work}/{n}", encoding="utf-8").read().splitlines()
saved, loaded, lua, bad = read("list-saved.txt"), read("list-loaded.txt"), read("list-lua.txt"), read("list-bad.txt")
assert sorted(saved) == sorted(loaded), (saved, loaded)
assert "Ctrl+M\tm" in lua and "Ctrl+O\to" in lua, lua
assert not any("$LUA$" in r for r in lua), lua
assert bad == read("list-before.txt"), "a refused file changed the list"
PY
echo "PASS: under a fresh home the file loads the same shortcuts; the script was left out when refused; the file of another format changed nothing"

# The localisation editor under another fresh home (English in use, no catalogue of the user's):
# New, three texts translated, Apply, the close question cancelled, Save refused as English.lang
# and done as Test.lang; Python reads the file as the ".lang" format. Then a restart: Test chosen
# in Options, Edit, and the program's close asking about the editor's change.
loc=$tmp/localise
mkdir -p "$loc/home" "$loc/config/Brenlow" "$loc/data"
cp "$XDG_CONFIG_HOME/Brenlow/Common.conf" "$loc/config/Brenlow/"
printf '[CheckIfNewVersion]\nEndpoint=http://127.0.0.1:9/app/checkver.php\n[UserInterface]\nDontShowMissingFontsWarning=1\n' >"$loc/config/Brenlow/$app.conf"
HOME=$loc/home XDG_CONFIG_HOME=$loc/config XDG_DATA_HOME=$loc/data run localise localise.out
checks_ran "$work/localise.out" "$rc" "the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "localisation editor run"
[ "$answered" -ge 2 ] || fail "the two Save as choosers were not answered ($answered)"
python3 - "$(cat "$work/localised")" <<'PY' || fail "the saved catalogue is not as translated"
import sys
lines = open(sys.argv[1], encoding="utf-8", newline="").read().split("\n")
assert lines[0] == "ZDLANG 1", lines[0]
unescape = lambda t: t.replace("\\\\", "\0").replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r").replace("\0", "\\")
rows = {}
for line in lines[1:]:
    if not line or line.startswith("#"):
        continue
    key, original, translation = line.split("\t")
    rows[key] = (unescape(original), unescape(translation))
assert rows["MENU_FILE"] == ("&File", "Datei"), rows["MENU_FILE"]
assert rows["MENU_TOOLS"] == ("&Tools", "Extras"), rows["MENU_TOOLS"]
assert rows["DIALOG_CLOSE"] == ("Close", "Zu\tmachen\nEnde"), rows["DIALOG_CLOSE"]
assert rows["MENU_HELP"][1] == "", "the discarded change was saved"
assert sum(1 for o, t in rows.values() if t) == 3, "other translations in the file"
assert len(rows) > 500, len(rows)
PY
echo "PASS: Python reads the saved Test.lang: three translations, one with its tab and line break, every other key untranslated"
HOME=$loc/home XDG_CONFIG_HOME=$loc/config XDG_DATA_HOME=$loc/data run localise-again localise-again.out
checks_ran "$work/localise-again.out" "$rc" "the checks of the $( [ $app = zdReader ] && echo reader || echo editor) ran to their end" "localisation editor restart"

# The dialog's size on two screens: 470 high on 600 lines; 1080 x 720 on 1920 x 1200.
size_on() {  # size_on <screen> -> "<width>x<height>"
  "$(dirname "$0")/../../../scripts/with-xvfb" -s "-screen 0 $1" bash -c '
    ZD_OPTIONS_PHASE=size timeout -k 10 120 "$0" "$1" >"$2/size.out" 2>&1 &
    pid=$!
    for i in $(seq 1 600); do [ -f "$2/shown" ] && break; sleep 0.1; done  # sound sleep: a bounded wait
    w=$(xdotool search --onlyvisible --pid $pid --name "^Options$" 2>/dev/null | head -1)
    [ -n "$w" ] && xwininfo -id "$w" | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w \"x\" h}"
    touch "$2/sized"; wait $pid' "$prog" "$work/sample.zddict" "$work"
  rm -f "$work/shown" "$work/sized"
}
small=$(size_on 1024x600x24)
[ "$small" = "705x470" ] || fail "on 1024x600 the dialog is $small, not 705x470"
large=$(size_on 1920x1200x24)
[ "$large" = "1080x720" ] || fail "on 1920x1200 the dialog is $large, not 1080x720"
echo "PASS: the dialog is $small on a 1024x600 screen and $large on 1920x1200"
exit 0
