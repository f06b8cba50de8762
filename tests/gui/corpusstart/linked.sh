#!/usr/bin/env bash
# The corpus program in linked mode with the editor's real linked-mode server: with the launch's
# token it connects, with a wrong one it shows the linked-mode failure message.
# usage: linked.sh <zd_corpuslinked_scenario> <zdcorpus> <sample document>
check=corpusstart.linked
source "$(dirname "$0")/../checkenv.sh"
scenario=$1
corpus=$(readlink -f "$2")
sample=$3
export ZD_LINKED_CORPUS_LOG=$XDG_DATA_HOME/zdCorpus/Log64.txt
for expect in connected refused; do
  wrapper=$tmp/corpus-$expect
  if [ "$expect" = connected ]; then
    printf '#!/bin/sh\nexec "%s" --nouserinteraction --autoexit "$@"\n' "$corpus" >"$wrapper"
  else
    printf '#!/bin/sh\nexec "%s" --nouserinteraction --autoexit "$@" --token wrong-token\n' "$corpus" >"$wrapper"
  fi
  chmod +x "$wrapper"
  rm -f "$ZD_LINKED_CORPUS_LOG"
  cp "$sample" "$tmp/sample.zddict"
  ZD_LINKED_CORPUS=$wrapper ZD_LINKED_EXPECT=$expect timeout -k 10 150 "$scenario" --nouserinteraction \
    "$tmp/sample.zddict" >"$tmp/$expect.out" 2>&1
  log=$ZD_LINKED_CORPUS_LOG
  checks_ran "$tmp/$expect.out" $? "the scenario ran to its end" "$expect"
done
exit 0
