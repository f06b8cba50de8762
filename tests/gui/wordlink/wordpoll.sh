#!/usr/bin/env bash
# The Word integration window's poll in the real editor, with a scripted word processor and
# spreadsheet ("scripted") or a real headless LibreOffice ("live", ZD_OFFICE_PROFILE set by the
# fixture): the sample open, a TMX memory written by po2tmx as a side document, the page read from
# the window's web view and compared with what Python finds in the sample.
# usage: wordpoll.sh <zd_wordpoll_scenario> <sample.zddict> <sample.xml> <scripted|live>
source "$(dirname "$0")/../section/common.sh"
check=wordlink-wordpoll
prog=$1
command -v po2tmx >/dev/null || { echo "$check: translate-toolkit (po2tmx) is needed" >&2; exit 1; }
export ZD_WORD_WORK=$tmp/work ZD_WORD_SAMPLE=$2 ZD_WORD_SAMPLE_XML=$3 ZD_WORD_RUN=$4
if [ "$4" = live ] && [ -z "${ZD_OFFICE_PROFILE:-}" ]; then
  fail "ZD_OFFICE_PROFILE is not set (the fixture zd_office_profile makes it)"
fi
export ZD_SHOTS=${ZD_SHOTS:-$(cd "$(dirname "$prog")/.." && pwd)/gui}
mkdir -p "$ZD_WORD_WORK"
timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "$4 run"
echo "Word window poll ($4): the word and its combinations, the side document, the switches and the cell checked"
