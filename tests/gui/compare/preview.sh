#!/usr/bin/env bash
# The compare preview and the two HTML reports on the FreeDict pair (compare_scenario.cpp, run
# "preview"): the save dialogs are answered here by typing; then html5lib parses both reports and
# their rows are held against the dialog's counts and against Python's comparison of the two
# native XML exports, row by row. Last, the compare opened as formatted output text on the
# document with three style sets: three rows per pair, the document's style set kept.
# usage: preview.sh <zd_compare_scenario> <sample.xml> <folder of freedict_pair.py and native_compare.py>
check=compare-preview
. "$(dirname "$0")/comparecheck.sh"
# The system's interpreter, where the distribution's html5lib is installed.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c "import html5lib" 2>/dev/null || fail "python3-html5lib is not installed (scripts/install-deps)"
freedict_pair
# The scenario makes "locked" immutable for a while when run as root: whatever happens, the
# attribute goes before the folder is removed.
trap 'chattr -i "$work/locked" 2>/dev/null; rm -rf "$tmp"' EXIT

ZD_COMPARE_RUN=preview timeout -k 10 400 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the output-text compare window closes" "preview"
[ -s "$work/report-counts.txt" ] || fail "the scenario did not give the dialog's counts"
python3 "$scripts/native_compare.py" "$work/current.xml" "$work/other.xml" >"$work/python-rows.txt" ||
  fail "Python's comparison failed"
# The reports are read while the report-cancel run below goes on (it writes neither of them), each
# by a process of its own: html5lib takes most of the check's time on the two large pages.
cat >"$tmp/reports.py" <<'PY'
import re, sys, html5lib
work, name, which = sys.argv[1], sys.argv[2], sys.argv[3]
total, shown = (int(x) for x in open(work + "/report-counts.txt").read().split())
python = {}
for line in open(work + "/python-rows.txt", encoding="utf-8"):
    cls, lemma, hom = line.rstrip("\n").split("\t")
    python[(lemma, int(hom))] = cls
NS = "{http://www.w3.org/1999/xhtml}"

def text(node):
    return "".join(node.itertext())

def key(cell):
    t = text(cell)
    lemma = re.search(r'LemmaSign="([^"]*)"', t)
    hom = re.search(r'HomNum="([^"]*)"', t)
    return (lemma.group(1) if lemma else "", int(hom.group(1)) if hom else 0)

def rows(name):
    with open(work + "/" + name, "rb") as f:
        doc = html5lib.HTMLParser(strict=False).parse(f.read())
    body = doc.find(NS + "body")
    tables = [t for t in body.iter(NS + "table")]
    # The report's own rows: the direct rows of its table (entries may hold tables of their own).
    trs = [tr for part in tables[0] for tr in ([part] if part.tag == NS + "tr" else part) if tr.tag == NS + "tr"]
    return [[td for td in tr if td.tag == NS + "td"] for tr in trs]

problems = []
expected, hidden = (total, None) if which == "full" else (shown, "same")
got = rows(name)
if len(got) != expected:
    problems.append("%s: %d rows, the dialog has %d" % (name, len(got), expected))
classes = {"same": 0, "different": 0, "current": 0, "other": 0}
for cells in got:
    if len(cells) != 3:
        problems.append("%s: a row of %d cells" % (name, len(cells)))
        continue
    first, mine, theirs = cells
    label = text(first).strip()
    if label in ("DIFF.", "EQUAL"):
        k = key(mine)
        want = python.get(k)
        cls = "different" if label == "DIFF." else "same"
        if want != cls:
            problems.append("%s: %s is %s, Python says %s" % (name, k, label, want))
    elif text(mine).strip():
        cls = "current"
    else:
        cls = "other"
    classes[cls] += 1
if hidden and classes[hidden]:
    problems.append("%s: %d %s rows shown" % (name, classes[hidden], hidden))
print("INFO: %s: %d rows %s" % (name, len(got), classes))
if problems:
    sys.exit("\n".join(problems[:20]))
PY
"$py" "$tmp/reports.py" "$work" report-full.html full >"$tmp/full.out" 2>&1 &
full=$!
"$py" "$tmp/reports.py" "$work" report-filtered.html filtered >"$tmp/filtered.out" 2>&1 &
filtered=$!
# Cancel of the report's progress, clicked once the scenario started the report of 200,000 rows.
ZD_COMPARE_RUN=reportcancel timeout -k 10 500 "$prog" --nouserinteraction >"$tmp/out2" 2>&1 &
pid=$!
click_progress_cancel "$pid" 12000 "report progress" "$work/report-started" &
answer_file_dialogs "$work" "$pid"
checks_ran "$tmp/out2" "$rc" "the report-cancel compare window closes" "report cancel"
status=0
wait "$full" || status=$?
wait "$filtered" || status=$?
cat "$tmp/full.out" "$tmp/filtered.out" >&2
[ "$status" -eq 0 ] || fail "the reports do not hold the dialog's rows with Python's classes"
echo "PASS: both reports parse and hold the dialog's rows with Python's classes"
echo "compare preview: three rows newest first with a framed node, the full and the filtered report"
exit 0
