#!/usr/bin/env bash
# Linked mode with both real programs: the editor's scenario (on a copy of the sample, started
# without a document) clicks its start page's "Launch Linked" link, which starts the corpus
# program's scenario through a wrapper; the two then run their halves (editor_scenario.cpp,
# corpus_scenario.cpp) and each reports its checks.
# usage: pair.sh <zd_linkedpair_editor> <zd_linkedpair_corpus> <sample document>
check=corpuslinked.pair
source "$(dirname "$0")/../checkenv.sh"
editor=$1
corpus=$(readlink -f "$2")
export ZD_LINKED_DIR=$tmp/flags ZD_LINKED_SAMPLE=$tmp/sample.zddict ZD_LINKED_TERM=apple
export ZD_LINKED_TEXT=$tmp/texts/orchard.txt ZD_LINKED_SOURCE=orchard
mkdir -p "$ZD_LINKED_DIR" "$tmp/texts"
cp "$3" "$ZD_LINKED_SAMPLE" || fail "no sample dictionary at $3"
# 260 sentences, each with the headword once.
for i in $(seq 1 260); do
  printf 'Line %d tells of one apple in the orchard. ' "$i"
done >"$ZD_LINKED_TEXT"
wrapper=$tmp/corpus-wrapper
printf '#!/bin/sh\nexec "%s" --nouserinteraction "$@" >"%s" 2>&1\n' "$corpus" "$tmp/corpus.out" >"$wrapper"
chmod +x "$wrapper"
export ZD_LINKED_CORPUS=$wrapper
timeout -k 10 300 "$editor" --nouserinteraction >"$tmp/editor.out" 2>&1
status=$?
# Zedra has closed: the corpus program gives the link up, and a listener on the editor's port
# then sees no poll during four poll periods.
echo gone >"$ZD_LINKED_DIR/e-gone"
port=$(cat "$ZD_LINKED_DIR/e-port" 2>/dev/null)
polls=unknown
if [ -n "$port" ] && wait_until 300 "the corpus program to give the link up" test -f "$ZD_LINKED_DIR/c-lost"; then
  polls=$(python3 - "$port" <<'PY'
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
n, end = 0, time.monotonic() + 2.0
while True:
    left = end - time.monotonic()
    if left <= 0:
        break
    s.settimeout(left)
    try:
        c, _ = s.accept()
        n += 1
        c.close()
    except socket.timeout:
        break
print(n)
PY
)
fi
echo done >"$ZD_LINKED_DIR/e-done"
# The corpus program closes itself once told.
wait_until 300 "the corpus program to end" grep -q "failure" "$tmp/corpus.out"
echo "--- editor ---"
cat "$tmp/editor.out"
echo "--- corpus ---"
cat "$tmp/corpus.out"
[ "$status" = 0 ] || fail "the editor's checks failed ($status)"
grep -q "PASS: the editor scenario ran to its end" "$tmp/editor.out" || fail "the editor's scenario did not end"
grep -q "PASS: the corpus scenario ran to its end" "$tmp/corpus.out" || fail "the corpus program's scenario did not end"
grep -q "^FAIL" "$tmp/corpus.out" && fail "the corpus program's checks failed"
[ "$polls" = 0 ] || fail "the corpus program still polled the closed editor's port ($polls)"
exit 0
