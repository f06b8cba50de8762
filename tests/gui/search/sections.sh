#!/usr/bin/env bash
# Find and Replace all over both sections from the English tab: Find next of a word only the
# Lorvan section holds finds it there (its tab and entry selected); Replace all of a word both
# sections hold offers, counts and changes the entries of both; the saved file read back here.
# The section windows built anew leave the dialog no old window; a background job queued while
# the dialog is open runs only after its Close.
# usage: sections.sh <zd_search_scenario> <sample.zddict>
check=search-sections
log_lines=${log_lines:-200}
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_CONF_FILE=$conf ZD_SEARCH_SECTIONS=1 ZD_SEARCH_FILE=$tmp/sample.zddict \
  timeout -k 10 150 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
read -r _ english lorvan < <(grep '^COUNTS ' "$tmp/out")
[ -n "${lorvan:-}" ] || fail "the run gave no counts"
[ -f "$tmp/sample.zddict.sections.xml" ] || fail "the saved document was not written as XML"
python3 - "$tmp/sample.zddict.sections.xml" "$english" "$lorvan" <<'PY' || fail "the saved file does not hold the replacements of both sections"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
sections = root.findall('.//Section')
assert len(sections) == 2, len(sections)
def count(section, word):
    n = 0
    for node in section.iter():
        n += sum(v.count(word) for v in node.attrib.values())
        n += (node.text or '').count(word)
    return n
for section, expected in zip(sections, (int(sys.argv[2]), int(sys.argv[3]))):
    name = section.get('Name')
    assert count(section, 'bark') == 0, (name, 'bark left', count(section, 'bark'))
    assert count(section, 'growl') == expected, (name, count(section, 'growl'), expected)
    print(f'{name}: {expected} replaced')
PY
echo "PASS: the saved file holds every replacement of both sections and no old word"
exit 0
