#!/usr/bin/env bash
# Smart styles with the sample: the first start types a modifier into the sense style and refuses
# the document's scripts, the second start reopens the saved file and trusts them. Both HTML exports
# are parsed with html5lib: the modifier bolds only noun senses, so the trusted one draws exactly one
# span more bold per sense whose part of speech is "noun" in the native XML export (counted by xmllint).
# usage: trust.sh <zd_smartstyle_scenario> <sample.zddict> <screenshot folder>
source "$(dirname "$0")/../section/common.sh"
check=smartstyles
prog=$1 sample=$2 shots=$3
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$shots"
ZD_SMART_SCENARIO=refuse ZD_SMART_SHOTS="$shots" ZD_SMART_BASELINE="$tmp/baseline" ZD_SMART_HTML="$tmp/refused.html" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out1" 2>&1
checks_ran "$tmp/out1" $? "the scenario ran to its end" "first run"
ZD_SMART_SCENARIO=trust ZD_SMART_SHOTS="$shots" ZD_SMART_BASELINE="$tmp/baseline" ZD_SMART_HTML="$tmp/trusted.html" ZD_SMART_XML="$tmp/native.xml" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "second run"
for f in refused.html trusted.html native.xml; do [ -s "$tmp/$f" ] || fail "$f was not written"; done
senses=$(xmllint --xpath "count(//Sense)" "$tmp/native.xml") || fail "the native XML does not parse"
# The native XML stores a list attribute as its item's id; the list itself names the items.
nouns=$(xmllint --xpath "count(//Sense[@POS=//dtdlist[@name='Part of speech']/dtdlistitem[@name='noun']/@id])" "$tmp/native.xml") || fail "the native XML does not parse"
# The sample must have both noun and other senses, or bolding every sense would pass too.
[ "${nouns%.*}" -gt 0 ] && [ "${nouns%.*}" -lt "${senses%.*}" ] ||
  fail "the native XML has $nouns noun senses of $senses: the check cannot tell nouns from the rest"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c "import html5lib" 2>/dev/null || fail "html5lib is not installed"
count() {
  "$py" - "$1" <<'PY'
import re, sys, html5lib
with open(sys.argv[1], "rb") as f:
    tree = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False).parse(f.read())
# Spans drawn bold by their inline style.
print(sum(1 for e in tree.iter("span") if re.search(r"font-weight:\s*bold", e.get("style", ""))))
PY
}
refused=$(count "$tmp/refused.html") || fail "the HTML export of the refused run does not parse"
trusted=$(count "$tmp/trusted.html") || fail "the HTML export of the trusted run does not parse"
# The refused export is the document's own formatting; the trusted one adds one bold span per noun sense.
added=$((trusted - refused))
[ "$added" = "${nouns%.*}" ] ||
  fail "trusted: $added spans more drawn bold than refused, the native XML has $nouns noun senses (of $senses)"
echo "PASS: trusted: the HTML export draws bold exactly the native XML's $nouns noun senses (of $senses) more than refused ($refused)"
# A failing modifier: the export completes with one warning, naming line 2.
ZD_SMART_SCENARIO=failing ZD_SMART_FAIL="$tmp/fail.html" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out3" 2>&1
checks_ran "$tmp/out3" $? "the scenario ran to its end" "third run"
[ -s "$tmp/fail.html" ] || fail "the export with a failing modifier was not written"
grep -q -i "</html>" "$tmp/fail.html" || fail "the export with a failing modifier is not complete"
sed -n "/SMARTSTYLE export begins/,/SMARTSTYLE export ends/p" "$log" >"$tmp/warnings"
n=$(grep -c -F "[SmartStyle]Sense:: " "$tmp/warnings")
[ "$n" = 1 ] && grep -F "[SmartStyle]Sense:: " "$tmp/warnings" | grep ":2:" >/dev/null ||
  { cat "$tmp/warnings" >&2; fail "the export logged $n smart-style warnings, or none naming line 2"; }
echo "PASS: a modifier failing on line 2: the export completes with one warning naming line 2"
# A modifier that never ends: the limit stops it; the preview and the export complete with the stored styles.
ZD_SMART_SCENARIO=endless ZD_SMART_FAIL="$tmp/endless.html" ZD_SMART_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$tmp/sample.zddict" >"$tmp/out4" 2>&1
checks_ran "$tmp/out4" $? "the scenario ran to its end" "fourth run"
grep -q -i "</html>" "$tmp/endless.html" || fail "the export with an endless modifier is not complete"
# The export's own run of the modifier is stopped and reported (and not run again for every sense).
sed -n "/SMARTSTYLE export begins/,/SMARTSTYLE export ends/p" "$log" >"$tmp/endless-warnings"
grep -F "[SmartStyle]Sense:: " "$tmp/endless-warnings" | grep "instruction limit exceeded" >/dev/null ||
  { cat "$tmp/endless-warnings" >&2; fail "the export did not report the instruction limit"; }
# The stopped modifier's copy is dropped: the senses are drawn as the document's own styles draw them.
stopped=$(count "$tmp/endless.html") || fail "the HTML export with an endless modifier does not parse"
[ "$stopped" = "$refused" ] || fail "endless: $stopped spans drawn bold, the document's own styles draw $refused"
echo "PASS: a modifier that never ends: stopped at the instruction limit, preview and export complete with the stored styles"
echo "smartstyles: refused, trusted, failing and endless"
