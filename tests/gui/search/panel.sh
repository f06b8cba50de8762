#!/usr/bin/env bash
# The attribute panel after Replace, Replace all and Replace all in XML mode: a letter typed at
# the end of the changed translation's row adds to the replacement (the row showed the new text,
# on a live node); Save, and the file read back here holds the replacements and the letters.
# usage: panel.sh <zd_search_scenario> <sample.zddict>
check=search-panel
log_lines=${log_lines:-200}
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
ZD_CONF_FILE=$conf ZD_SEARCH_PANEL=1 ZD_SEARCH_FILE=$tmp/sample.zddict \
  timeout -k 10 200 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "run"
[ -f "$tmp/sample.zddict.panel.xml" ] || fail "the saved document was not written as XML"
python3 - "$tmp/sample.zddict.panel.xml" <<'PY' || fail "the saved file does not hold the replacements with the typed letters"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def tes(lemma):
    found = [l for l in root.iter('Lemma') if l.get('LemmaSign') == lemma]
    assert len(found) == 1, (lemma, len(found))
    return [te.text for sense in found[0].findall('Sense') for te in sense.findall('TE')]
assert tes('apple') == ['lavexZY', 'vadaenorxW'], tes('apple')
assert tes('bread') == ['mithar', 'vendaeloQ'], tes('bread')
print('apple', tes('apple'), 'bread', tes('bread'))
PY
echo "PASS: the saved file holds each replacement followed by the letter typed into its row"
exit 0
