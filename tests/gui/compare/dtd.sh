#!/usr/bin/env bash
# The structure-definition page of the compare window (compare_scenario.cpp, run "dtd"): the
# sample compared with a copy that has one more element type, another data type and another style
# colour, the report's page parsed by html5lib, the structure merge answered No and Yes, File >
# Save, the saved file opened again, its native XML export accepted by xmllint and its report
# against the other shown again; then (run "users") the user merge, refused without the accounts
# right, run by the administrator, saved and logged on to again.
# usage: dtd.sh <zd_compare_scenario> <sample.xml> <folder of the compare scripts>
check=compare-dtd
. "$(dirname "$0")/comparecheck.sh"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c "import html5lib" 2>/dev/null || fail "python3-html5lib is not installed (scripts/install-deps)"
export ZD_COMPARE_SAMPLE=$sample

ZD_COMPARE_RUN=dtd timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the structure run ended" "dtd"
"$py" - "$work/dtdcompare.html" <<'PY' || fail "html5lib does not accept the structure report"
import sys, html5lib
page = open(sys.argv[1], "rb").read()
try:
    html5lib.HTMLParser(strict=True).parse(page)
except Exception as e:
    sys.exit("%s near: %r" % (e, page[:300]))
PY
xmllint --noout "$work/merged.xml" || fail "xmllint does not accept the merged dictionary's export"
grep -q 'Note' "$work/merged.xml" || fail "the export has no Note type"
ZD_COMPARE_RUN=users timeout -k 10 300 "$prog" --nouserinteraction >"$tmp/out2" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out2" "$rc" "the user merge run ended" "users"
echo "PASS: the report parses, the merged dictionary's export is well-formed and has the new type"
exit 0
