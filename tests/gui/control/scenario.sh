#!/usr/bin/env bash
# Runs the controller scenario in the editor under the virtual display and checks the log's order
# of document events for File > New and closing.
check=control
. "$(dirname "$0")/../checkenv.sh"
prog=$1

in_order() {
  local from=1 line
  for text in "$@"; do
    line=$(grep -n -F -m1 -- "$text" <<<"$(tail -n "+$from" "$log")" | cut -d: -f1)
    [ -n "$line" ] || fail "\"$text\" missing (or out of order) in the log"
    from=$((from + line))
  done
}

timeout -k 10 120 "$prog" --nouserinteraction --autoexit >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the scenario ran to its end" "$tmp/out" || fail "the scenario did not run to its end"

# Start-up made the controller before the frame and bound it after.
in_order "<App:Controller>" "<App:SetController>" "<App:Frame>" "<App:ControllerFrameInit>"
# File > New: the document manager makes the document, the controller hangs its objects on it.
in_order "scenario: File > New" "CreateEmptyDocument" "CController: Evt_CreateDoc" "CDocController::CDocController"
# Closing: content gone, event inside, document destroyed last.
in_order "scenario: File > Close" "CDocumentManager::DeleteDocument" \
  "zISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger" "CController: Evt_DeleteDoc" \
  "zISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger returned" "DEL:document"
# Closing while a background reader holds the document: the deletion waits for it.
in_order "scenario: close with a reader" "CDocumentManager::DeleteDocument" \
  "waiting for 1 reader(s) of the document" "scenario: the reader releases the document" \
  "CDocumentManager::DeleteDocument: the readers are done" "CController: Evt_DeleteDoc" "DEL:document"
in_order "scenario: node menu" "Index (1-based): 1" "HAMBURGERMENU"
in_order "~App" "CController::ControllerDone"
exit 0
