#!/usr/bin/env bash
# A user script's Lua handlers on Evt_EntryChanged in the running editor: a key typed into an
# attribute row of the sample reaches the handler that records it, the handler that fails leaves a
# warning naming itself and the event, and editing goes on.
#   handler.sh <zd_scripthandler_scenario> <sample.zddict>
. "$(dirname "$0")/common.sh" "$@"
scenario=$1 sample=$2
cp "$sample" "$tmp/work.zddict" || fail "no sample dictionary at $sample"
ZD_HANDLER_FILE="$tmp/changes.txt" timeout -k 10 150 "$scenario" --nouserinteraction "$tmp/work.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "the scenario failed ($rc)"; }
grep -q -F "File > Save leaves the document saved" "$tmp/out" || { cat "$tmp/out" >&2; fail "the scenario did not run to its end"; }
grep -q -F "broken (handler of Evt_EntryChanged)" "$log" || fail "no warning names the failing handler and its event"
grep -q -F "broken on purpose" "$log" || fail "the warning does not give the handler's error"
exit 0
