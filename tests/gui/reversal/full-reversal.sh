#!/usr/bin/env bash
# Dictionary > Full reversal on real data: a two-section document made from Debian's FreeDict
# Dutch-English dictionary (Dutch filled, English empty) by freedict_reversal.py, reversed through
# the menu command with every dialog answered by clicks; Python checks the summary's counts and
# every pair in the native XML exports, and that a second run changes nothing. "cancel": the first
# run is cancelled half-way through its progress dialog; its summary says so and its counts are what
# Python finds added, each source entry reversed whole or not at all; the document saved and opened
# again holds the same, and after a second run the export equals that of one uncancelled run.
# usage: full-reversal.sh <zd_fullreversal_scenario> <sample.xml> <all|two|cancel>
source "$(dirname "$0")/../frame/common.sh"
check=fullreversal
prog=$1 sample=$2 mode=$3
here=$(dirname "$0")
index=/usr/share/dictd/freedict-nld-eng.index
data=/usr/share/dictd/freedict-nld-eng.dict.dz
[ -f "$index" ] && [ -f "$data" ] || fail "dict-freedict-nld-eng is not installed (scripts/install-deps)"
python3 "$here/freedict_reversal.py" make "$sample" "$index" "$data" "$tmp/freedict.xml" || fail "the document could not be made"
preseed_attended fonts
limit=-1
[ "$mode" = two ] && limit=2
if [ "$mode" = cancel ]; then
  # The reference: one uncancelled run of the same document.
  mkdir -p "$tmp/whole"
  ZD_FULLREV_OUT=$tmp/whole ZD_FULLREV_LIMIT=-1 timeout -k 10 300 "$prog" "$tmp/freedict.xml" >"$tmp/whole.out" 2>&1
  checks_ran "$tmp/whole.out" $? "the second run reports 0 and 0" "full reversal, the uncancelled reference"
  ZD_FULLREV_OUT=$tmp ZD_FULLREV_CANCEL=1 timeout -k 10 300 "$prog" "$tmp/freedict.xml" >"$tmp/run.out" 2>&1
  checks_ran "$tmp/run.out" $? "Cancel was clicked in the progress dialog half-way and the run stopped before the end" \
    "full reversal, cancelled half-way"
  read -r created added _ _ <"$tmp/counts.txt" || fail "no counts were written"
  python3 "$here/freedict_reversal.py" cancelled "$tmp/before.xml" "$tmp/first.xml" "$created" "$added" >&2 ||
    fail "Python's check of the cancelled run failed"
  python3 "$here/freedict_reversal.py" same "$tmp/first.xml" "$tmp/reopened.xml" >&2 ||
    fail "the saved and reopened document differs from what the cancelled run left"
  python3 "$here/freedict_reversal.py" same "$tmp/whole/first.xml" "$tmp/second.xml" >&2 ||
    fail "after the second run the export differs from that of one uncancelled run"
  exit 0
fi
ZD_FULLREV_OUT=$tmp ZD_FULLREV_LIMIT=$limit timeout -k 10 300 "$prog" "$tmp/freedict.xml" >"$tmp/run.out" 2>&1
rc=$?
if [ "$mode" = two ]; then
  checks_ran "$tmp/run.out" $rc "the first run made entries and left the document unsaved" "full reversal, two words"
else
  checks_ran "$tmp/run.out" $rc "the second run reports 0 and 0" "full reversal"
fi
read -r created added _ _ <"$tmp/counts.txt" || fail "no counts were written"
python3 "$here/freedict_reversal.py" check "$tmp/before.xml" "$tmp/first.xml" "$created" "$added" "$limit" >&2 ||
  fail "Python's check of the first run failed"
if [ "$mode" = all ]; then
  python3 "$here/freedict_reversal.py" same "$tmp/first.xml" "$tmp/second.xml" >&2 ||
    fail "the second run changed the document"
fi
exit 0
