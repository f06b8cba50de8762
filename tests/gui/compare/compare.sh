#!/usr/bin/env bash
# File > Compare on real data (compare_scenario.cpp): two English-Dutch dictionaries from Debian's
# FreeDict word lists, made by the compare engine's freedict_pair.py. The file chooser is answered
# here by typing the path the scenario asks for. After the first run Python's configparser reads
# the "/Compare" keys the show box wrote, and the log shows the compare window closing before the
# document; a second start finds the box still unticked. A third compares with a copy of the other
# file that requires a logon (the real logon dialog answered), a fourth compares 200,000 entries and
# the progress's Cancel is clicked here.
# usage: compare.sh <zd_compare_scenario> <sample.xml> <folder of freedict_pair.py and native_compare.py>
check=compare
. "$(dirname "$0")/comparecheck.sh"
freedict_pair

ZD_COMPARE_RUN=first timeout -k 10 400 "$prog" --nouserinteraction >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" "$!"
grep "^LAYOUT:" "$tmp/out1" >&2
checks_ran "$tmp/out1" "$rc" "the editor goes on after the close" "first run"
[ "$answered" -ge 1 ] || fail "$answered file dialogs answered, expected 1"
python3 - "$conf" <<'PY' || fail "the show box's keys are not as Python's configparser reads them"
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
g = c["Compare"]
want = {"ShowOnlyInCurrent": "1", "ShowOnlyInOther": "1", "ShowDifferent": "1", "ShowDifferentNewer": "1",
        "ShowSame": "0", "AutoSelect": "1", "DiffCounts": "1", "SameID": "0"}
got = {k: g.get(k) for k in want}
if got != want:
    sys.exit("stored %s, expected %s" % (got, want))
PY
closing=$(grep -n "OnDocumentClosing: the compare window closes" "$log" | head -1 | cut -d: -f1)
released=$(grep -n "CMP: the compare result and the other document are released" "$log" | tail -1 | cut -d: -f1)
deleted=$(grep -n "Delete_Doc" "$log" | tail -1 | cut -d: -f1)
[ -n "$closing" ] && [ -n "$released" ] && [ -n "$deleted" ] || fail "the log lacks the closing steps"
[ "$closing" -lt "$released" ] && [ "$released" -lt "$deleted" ] ||
  fail "the compare window did not close before the document (lines $closing, $released, $deleted)"

ZD_COMPARE_RUN=restart timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out2" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out2" "$rc" "the compare window closes" "restart"
ZD_COMPARE_RUN=logon timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out3" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out3" "$rc" "the cancelled compare's window closes" "logon"
# A chooser slow to take the keys is answered again: the scenario counts the dialogs exactly.
[ "$answered" -ge 2 ] || fail "logon: $answered file dialogs answered, expected 2"
grep -q "secret" "$log" && fail "the password reached the log"
# Cancel of the compare progress during a compare of 200,000 entries.
ZD_COMPARE_RUN=cancel timeout -k 10 400 "$prog" --nouserinteraction >"$tmp/out4" 2>&1 &
pid=$!
click_progress_cancel "$pid" 6000 progress &
answer_file_dialogs "$work" "$pid"
checks_ran "$tmp/out4" "$rc" "the cancelled compare's window closes" "cancel"

echo "compare: File > Compare on FreeDict, the show box kept over a restart, closed before its document"
exit 0
