#!/usr/bin/env bash
# The style tabs with the sample: the first start edits through Format > Styles and saves; the
# second start reads the saved file.
# usage: edit.sh <zd_styles_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=styles-edit
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_STYLES_SCENARIO=edit ZD_STYLES_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "first run"
ZD_STYLES_SCENARIO=saved ZD_STYLES_EXPORT="$tmp/export.html" \
  timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
[ -s "$tmp/export.html" ] || fail "the HTML export was not written"
# The system's interpreter, where the distribution's html5lib is installed.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c "import html5lib" 2>/dev/null || fail "html5lib is not installed"
"$py" - "$tmp/export.html" <<'PY' || fail "the HTML export does not parse or lacks the red in its CSS"
import re, sys, html5lib
with open(sys.argv[1], "rb") as f:
    tree = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(f.read())
# The style sheet, or the inline style attributes when the export writes its CSS inline.
css = "".join(s.text or "" for s in tree.iter("style")) + ";".join(e.get("style", "") for e in tree.iter())
sys.exit(0 if re.search(r"color:\s*#ff0000", css, re.I) else 1)
PY
echo "PASS: the HTML export parses with html5lib and carries #FF0000 in its CSS"
echo "styles: edits kept across two starts"
