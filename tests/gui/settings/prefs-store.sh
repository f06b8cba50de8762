#!/usr/bin/env bash
# The real program registers the user-preference table at start-up: a clean configuration store
# receives every key at its default, and a value stored before the next start is read back, not
# reset. The reader registers its subset only. The AI key never reaches the store.
check=prefs-store
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "$0")/../checkenv.sh"
prog=$1

timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "first run failed"; }
[ -f "$conf" ] || fail "no configuration store at $conf"
grep -q -F "CController::InitUserPreferenceProperties" "$log" || fail "the table was not registered"
# A key of the group: the value after "<key>=" in the "[<group>]" section of the store.
value() {
  awk -v g="[$1]" -v k="$2" '/^\[/ {in_g = ($0 == g)} in_g && index($0, k "=") == 1 {print substr($0, length(k) + 2); exit}' "$conf"
}
[ "$(value OpenAI AutoCreateEntries)" = "0" ] || fail "AutoCreateEntries is not off by default"
[ "$(value UserInterface/Section SidePanelWidth)" = "140" ] || fail "SidePanelWidth default missing"
[ "$(value App UseNewerEditController)" = "1" ] || fail "UseNewerEditController default missing"
grep -q -i 'apikey' "$conf" && fail "an API key entry reached the configuration store"

if [ "$app" = "Zedra" ]; then
  [ "$(value TreeView MaxDepth)" = "3" ] || fail "MaxDepth default missing"
  [ "$(value AttrWindow TextLabelWidth)" = "90" ] || fail "TextLabelWidth default missing"
  [ "$(value CompareMerge SkipDuplicateSubtreesDuringMerge)" = "1" ] || fail "comparison keys missing"
  sed -i 's/^MaxDepth=3$/MaxDepth=9/' "$conf"
  changed="TreeView MaxDepth 9"
else
  grep -q '^\[TreeView\]' "$conf" && fail "the reader registered tree-view keys"
  grep -q '^\[AttrWindow\]' "$conf" && fail "the reader registered attributes-window keys"
  [ "$(value Find UseFilters)" = "0" ] || fail "the reader's /Find keys missing"
  sed -i 's/^SidePanelWidth=140$/SidePanelWidth=222/' "$conf"
  changed="UserInterface/Section SidePanelWidth 222"
fi

timeout -k 10 60 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "second run failed"; }
set -- $changed
[ "$(value "$1" "$2")" = "$3" ] || fail "the second start reset $1/$2 (now \"$(value "$1" "$2")\")"
[ "$(value OpenAI AutoCreateEntries)" = "0" ] || fail "AutoCreateEntries changed by the second start"
exit 0
