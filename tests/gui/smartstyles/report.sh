#!/usr/bin/env bash
# The smart-style report with the sample: a trusted modifier on the sense style appends " [report]"
# to its after-text when the export information says "preview export" and " [export]" otherwise, and
# sets its between-text to "[noun]" for noun senses. The HTML export (File > Export) and the report
# (Tools) are parsed with html5lib: the export says "[export]" only; the report's table has the eight
# headers, exactly two Sense rows (noun and other senses, both "[report]") and no other styling twice.
# usage: report.sh <zd_smartstyle_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=smartstyles-report
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_SMART_SCENARIO=report ZD_SMART_SHOTS="$shots" ZD_SMART_HTML="$tmp/export.html" ZD_SMART_REPORT="$tmp/report.html" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the scenario ran to its end" "report run"
for f in export.html report.html; do [ -s "$tmp/$f" ] || fail "$f was not written"; done
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c "import html5lib" 2>/dev/null || fail "html5lib is not installed"
"$py" - "$tmp/export.html" "$tmp/report.html" <<'PY' || fail "the export or the report is not what the modifier makes"
import sys, html5lib
def parse(path):
    with open(path, "rb") as f:
        return html5lib.HTMLParser(strict=False, namespaceHTMLElements=False).parse(f.read())
export = "".join(parse(sys.argv[1]).itertext())
if "[export]" not in export or "[report]" in export:
    sys.exit("the HTML export should say [export] only: [export] %d, [report] %d" % (export.count("[export]"), export.count("[report]")))
rows = [["".join(td.itertext()) for td in tr.iter("td")] for tr in parse(sys.argv[2]).iter("tr")]
want = ["Element", "Attribute", "BeforeI", "BeforeO", "AfterI", "AfterO", "Between", "CSS"]
if not rows or rows[0] != want:
    sys.exit("header row %r" % (rows[:1],))
body = rows[1:]
if any(len(r) != 8 for r in body):
    sys.exit("a row without eight cells")
sense = [r for r in body if r[0] == "Sense" and r[1] == ""]
if len(sense) != 2 or not all(r[5].endswith(" [report]") for r in sense) or sorted(r[6] == "[noun]" for r in sense) != [False, True]:
    sys.exit("Sense rows %r" % (sense,))
pairs = [(r[0], r[1]) for r in body if (r[0], r[1]) != ("Sense", "")]
if len(pairs) != len(set(pairs)) or not pairs:
    sys.exit("a styling without a modifier is listed twice, or none is listed")
if any("[report]" in c or "[export]" in c for r in body if r[0] != "Sense" or r[1] for c in r):
    sys.exit("a row of another style carries the modifier's text")
if body != sorted(body):
    sys.exit("rows are not in text order")
print("INFO: %d rows, %d stylings without a modifier" % (len(body), len(pairs)))
PY
echo "PASS: the HTML export's modifier says [export]; the report's two Sense rows say [report], one with [noun]; other stylings once each"
echo "smartstyles-report: preview, export and the Tools report"
