#!/usr/bin/env bash
# A command-line script walks the dictionary through the bindings (the dictionary node, each
# section, each entry) and writes per section its entry count and every lemma sign (read also
# through zGetAttributeAsStringByName, and each sense's entry through zGetNodeEntry); on the sample
# and on a 10,000-entry generated dictionary with Greek and Hebrew headwords the counts and lists
# equal what xmllint reads from the same dictionary's native XML (the sample's in the same order;
# the generated XML is in code-point order, so there each list is checked in its section's order).
# usage: count.sh <zedra|zdreader> <zd_make_samples> <sample.zddict> <sample.xml>
. "$(dirname "$0")/common.sh"
samples=$2
command -v xmllint >/dev/null || fail "xmllint is not installed"
"$samples" --fixture 10000 "$tmp/fixture" >/dev/null || fail "the fixture could not be written"
cp "$3" "$tmp/sample.zddict" && cp "$4" "$tmp/sample.xml" || fail "no sample at $3 / $4"

# What xmllint reads: per section "section <i> <count>", then its lemma signs, one a line.
expected() {
  local xml=$1 n i
  n=$(xmllint --xpath 'count(/zedralexicon/Database/Section)' "$xml") || return 1
  for ((i = 1; i <= n; i++)); do
    echo "section $((i - 1)) $(xmllint --xpath "count(/zedralexicon/Database/Section[$i]/Lemma)" "$xml")"
    local s=$((i - 1))
    # Attribute values come back as name="value" with XML escapes; a section without entries
    # gives none (xmllint then says so on stderr and fails).
    xmllint --xpath "/zedralexicon/Database/Section[$i]/Lemma/@LemmaSign" "$xml" 2>/dev/null |
      python3 -c 'import html, re, sys
for line in sys.stdin:
    m = re.match(r"\s*LemmaSign=\"(.*)\"\s*$", line)
    if m:
        print(sys.argv[1] + "\t" + html.unescape(m.group(1)))' "$s"
  done
}

for base in sample fixture; do
  out=$tmp/$base-$name.txt
  cat >"$tmp/walk.lua" <<LUA
function main()
  local f = assert(io.open("$out", "w"))
  local senses = assert(io.open("$out.senses", "w"))
  local dict = assert(g_pDoc, "no document"):GetDictionary()
  assert(dict, "no dictionary node")
  for i = 0, dict:GetNumLanguages() - 1 do
    local s = dict:GetLanguage(i)
    local n = s:GetNumEntries()
    f:write("section ", i, " ", n, "\n")
    local prev
    for j = 0, n - 1 do
      local e = s:GetEntry(j)
      f:write(i, "\t", e:GetLemmaSign(), "\n")
      -- The global functions read the same headword, and each sense's entry is this entry.
      local byName = zGetAttributeAsStringByName(e, "LemmaSign")
      if byName ~= e:GetLemmaSign() then f:write("by name at ", j, ": ", byName, "\n") end
      for c = 0, e:GetNumChildren() - 1 do
        local child = e:GetChild(c)
        if child:GetElementName() == "Sense" then
          senses:write(i, "\t", zGetNodeEntry(child):GetLemmaSign(), "\n")
        end
      end
      -- The list is in the section's own order.
      if prev and s:CmpLemmaSignsAndHomNum(prev, e) > 0 then f:write("out of order at ", j, "\n") end
      prev = e
    end
  end
  f:close()
  senses:close()
end
LUA
  rm -f "$log"
  timeout -k 10 240 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/walk.lua" "$tmp/$base.zddict" \
    >"$tmp/stdout" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || { cat "$tmp/stdout" >&2; fail "$name exited with $rc on the $base"; }
  grep -q -F "Lua error" "$log" && fail "the script failed on the $base"
  [ -s "$out" ] || fail "the script wrote nothing for the $base"
  expected "$tmp/$base.xml" >"$tmp/$base-expected.txt" || fail "xmllint could not read the $base"
  grep -q "^by name at" "$out" && fail "zGetAttributeAsStringByName read another headword in the $base: $(grep -m1 '^by name at' "$out")"
  # Each sense's entry, as Python's XML reader pairs senses with the headword of the entry around them.
  python3 - "$tmp/$base.xml" >"$tmp/$base-senses.txt" <<'PY' || fail "Python could not read the $base"
import sys, xml.etree.ElementTree as ET
for i, section in enumerate(ET.parse(sys.argv[1]).getroot().find("Database").findall("Section")):
    for lemma in section.findall("Lemma"):
        for sense in lemma.findall("Sense"):
            print(f"{i}\t{lemma.get('LemmaSign')}")
PY
  [ -s "$tmp/$base-senses.txt" ] || fail "the $base has no senses"
  diff -u <(LC_ALL=C sort "$tmp/$base-senses.txt") <(LC_ALL=C sort "$out.senses") >"$tmp/diff" ||
    { head -40 "$tmp/diff" >&2; fail "the senses' entries (zGetNodeEntry) differ in the $base"; }
  grep -q "^out of order" "$out" && fail "the $base's list is not in section order: $(grep -m1 '^out of order' "$out")"
  if [ "$base" = sample ]; then
    diff -u "$tmp/$base-expected.txt" "$out" >"$tmp/diff" || { head -40 "$tmp/diff" >&2; fail "the $base's lists differ"; }
  else
    # The generated XML keeps its entries in code-point order, while the document sorts by its
    # sort method (final sigma with sigma): the same entries per section, each list in its order.
    diff -u <(LC_ALL=C sort "$tmp/$base-expected.txt") <(LC_ALL=C sort "$out") >"$tmp/diff" ||
      { head -40 "$tmp/diff" >&2; fail "the $base's lists differ"; }
  fi
  [ "$(grep -c '^section ' "$out")" -ge 2 ] || fail "fewer than two sections in the $base"
done
# The generated dictionary's headwords are partly Greek and Hebrew.
grep -q -P '[\x{0370}-\x{03FF}]' "$tmp/fixture-$name.txt" || fail "no Greek headword in the fixture's list"
grep -q -P '[\x{0590}-\x{05FF}]' "$tmp/fixture-$name.txt" || fail "no Hebrew headword in the fixture's list"
[ "$(grep -c -v '^section ' "$tmp/fixture-$name.txt")" -ge 10000 ] || fail "fewer than 10,000 entries listed"
exit 0
