#!/usr/bin/env bash
# A user's scripts run through Tools > Lua insert "ñandú" and a homonym of "alone" into the sample
# (windows_scenario.cpp): the list shows each new entry once, in place, the homonyms numbered, the
# title bar says the document is changed, and File > Save clears it; a second start on the saved
# file shows the same. The screenshots must be the main window's: its size, more than a few colours.
# Then a user's script stores a click script and saves; on each of two starts a real click in the
# preview asks whether to run the document's scripts: answered no it does not run, yes it does.
# usage: windows.sh <zd_docbindings_scenario> <sample.zddict> <screenshot folder> <zedra>
check=gui.docbindings.windows
. "$(dirname "$0")/../tools/toolcheck.sh"
command -v identify >/dev/null || fail "identify (ImageMagick) is needed"
file=bindings.zddict
mv "$work/sample.zddict" "$work/$file"
cat >"$work/insert.lua" <<'LUA'
function main()
  local s = g_pDoc:GetSection(0)
  for _, w in ipairs({"ñandú", "alone"}) do
    local e = tolua.cast(g_pDoc:AllocateElementByID(4), "zcEntry")
    e:SetLemmaSign(w)
    s:InsertEntry(e)
  end
  return "inserted"
end
LUA
cat >"$work/helper.lua" <<'LUA'
function main()
  local s = g_pDoc:GetSection(0)
  local e = tolua.cast(g_pDoc:AllocateElementByID(4), "zcEntry")
  e:SetLemmaSign("ñandú")
  s:InsertEntry(e)
  Helper_OnInsertNewLemma(e)
  local v = s:FindEntries("ñandú")
  assert(v:size() == 2, "ñandú entries: " .. v:size())
  return v[0]:GetHomNum() .. " " .. v[1]:GetHomNum()
end
LUA
# The sample's first section, counted by a command-line run: the reopened list must hold three more.
cat >"$tmp/count.lua" <<LUA
function main()
  assert(io.open("$tmp/count", "w")):write(g_pDoc:GetSection(0):GetNumEntries()):close()
end
LUA
cp "$work/$file" "$tmp/count.zddict"
timeout -k 10 120 "$4" --nouserinteraction --autoexit --runluascript "$tmp/count.lua" \
  "$tmp/count.zddict" >/dev/null 2>&1
[ -s "$tmp/count" ] || fail "the sample's first section could not be counted"
count=$(($(cat "$tmp/count") + 3))

# shot_shows_window <output of the run> <shot>: the PNG is the frame's size and not one flat colour.
shot_shows_window() {
  local size colours
  [ -s "$2" ] || fail "no screenshot $2"
  size=$(grep -m1 '^INFO: frame ' "$1" | awk '{print $3}')
  [ -n "$size" ] || fail "the run did not say the frame's size"
  [ "$(identify -format '%wx%h' "$2")" = "$size" ] || fail "$2 is $(identify -format '%wx%h' "$2"), the frame $size"
  colours=$(identify -format '%k' "$2")
  [ "$colours" -ge 16 ] || fail "$2 holds $colours colours: not the window"
  echo "PASS: $(basename "$2") is the window ($size, $colours colours)"
}

ZD_DOCBINDINGS_RUN=insert ZD_DOCBINDINGS_WORK="$work" ZD_DOCBINDINGS_SHOTS="$shots" ZD_DOCBINDINGS_FILE=$file \
  timeout -k 10 240 "$prog" --nouserinteraction "$work/$file" >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" $!
checks_ran "$tmp/out1" "$rc" "the scenario ran to its end" "first run"
[ "$answered" -eq 2 ] || fail "$answered file dialogs answered, expected 2"
shot_shows_window "$tmp/out1" "$shots/insert.png"
ZD_DOCBINDINGS_RUN=reopen ZD_DOCBINDINGS_SHOTS="$shots" ZD_DOCBINDINGS_FILE=$file ZD_DOCBINDINGS_COUNT=$count \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/$file" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
shot_shows_window "$tmp/out2" "$shots/reopen.png"

cat >"$work/click.lua" <<'LUA'
function main()
  g_pDoc:GetSection(0):SetClickScript([[function main(section, url)
  zMessageBox("the click script ran: " .. url, "Click")
  return "false"
end]])
  return "stored"
end
LUA
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
ZD_DOCBINDINGS_RUN=click ZD_DOCBINDINGS_WORK="$work" ZD_DOCBINDINGS_FILE=$file \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/$file" >"$tmp/out3" 2>&1 &
answer_file_dialogs "$work" $!
checks_ran "$tmp/out3" "$rc" "the scenario ran to its end" "click-script run"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
for answer in no yes; do
  ZD_DOCBINDINGS_RUN=$answer ZD_DOCBINDINGS_WORK="$work" ZD_DOCBINDINGS_FILE=$file \
    timeout -k 10 170 "$prog" --nouserinteraction "$work/$file" >"$tmp/out-$answer" 2>&1
  checks_ran "$tmp/out-$answer" $? "the scenario ran to its end" "preview click answered $answer"
done
echo "$check: inserted by scripts, shown in place, saved and reopened; a stored click script asked about"
