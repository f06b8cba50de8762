#!/usr/bin/env bash
# Dictionary > Error check on the sample in an attended run (its progress dialog shows): the
# report in the search tab, [FIX ALL] clicked in the page (a "bank " beside bank 1 and bank 2 becomes
# bank 3 in the list and in the saved file) and a second check without redundant whitespace, the
# preview's error box and the order fix's question. The report page
# is kept and must parse as HTML (html5lib, when installed); screenshots go to the given folder.
# usage: errorcheck.sh <zd_links_scenario> <sample.zddict> <screenshot folder>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
screen=1280x1024x24
source "$(dirname "$0")/common.sh"
check=section-errorcheck
prog=$1 sample=$2 shots=$3
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
preseed_attended fonts
ZD_LINKS_SCENARIO=errorcheck ZD_ERRORCHECK_SHOTS=$shots ZD_ERRORCHECK_PAGE=$tmp/report.html ZD_ERRORCHECK_SAVE=$tmp/fixed.zddict \
  timeout -k 10 300 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the error checks ran to their end" "run"
[ -s "$tmp/report.html" ] || fail "the report page was not kept"
# The system's interpreter, where the distribution's html5lib is installed.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if "$py" -c "import html5lib" 2>/dev/null; then
  "$py" - "$tmp/report.html" <<'PY' || fail "the report does not parse as HTML"
import sys, html5lib
with open(sys.argv[1], "rb") as f:
    parser = html5lib.HTMLParser(strict=True)
    parser.parse(f.read())
PY
  echo "PASS: the report parses with html5lib"
else
  echo "NOTE: html5lib is not installed; the report's parse was not checked"
fi
echo "the error check, its report, its whitespace fix and the preview's error box held"
