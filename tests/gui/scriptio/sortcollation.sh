#!/usr/bin/env bash
# Comparisons through the sort method bindings in the running editor: a command-line script makes
# a method of the locale-based sort plug-in, sets its language by its configuration block and
# compares 1,000 pairs of Latin, Greek and Hebrew words with its sort object; the signs equal
# those of python3-icu's collator for the same locales.
#   sortcollation.sh <zedra>
. "$(dirname "$0")/common.sh" "$@"
/usr/bin/python3 -c 'import icu' 2>/dev/null || fail "python3-icu is not installed (scripts/install-deps)"
/usr/bin/python3 - "$tmp/pairs.txt" <<'PY'
import icu, random, sys
words = {
    "de": ["Apfel", "apfel", "Äpfel", "Ärger", "arg", "Zebra", "zahm", "Öl", "oben", "Übel", "uber", "Straße",
           "Strasse", "strasse", "Müller", "Mueller", "Mull", "café", "cafe", "Cafe", "résumé", "resume", "Éclair",
           "eclair", "naïve", "naive", "co-op", "coop", "A", "a", "ab", "Ab", "aB"],
    "el": ["άλφα", "αλφα", "Άλφα", "βήτα", "γάμμα", "δέλτα", "έψιλον", "ζήτα", "ήτα", "θήτα", "ιώτα", "ϊ", "ΐ",
           "κάππα", "λάμδα", "μι", "νι", "ξι", "όμικρον", "πι", "ρο", "σίγμα", "ς", "ταυ", "ύψιλον", "φι", "χι",
           "ψι", "ωμέγα", "Ωμέγα", "ΑΛΦΑ"],
    "he": ["אב", "אבא", "אָב", "בית", "בַּיִת", "גמל", "דג", "הר", "ושם", "זית", "חלב", "טל", "ילד", "כלב", "ךלב",
           "לב", "מים", "םים", "נר", "ןר", "סוס", "עין", "פה", "ףה", "צל", "ץל", "קול", "ראש", "שלום", "שָׁלוֹם", "תות"],
}
rng = random.Random(20261219)
collators = {tag: icu.Collator.createInstance(icu.Locale(tag)) for tag in words}
with open(sys.argv[1], "w", encoding="utf-8") as out:
    for _ in range(1000):
        tag = rng.choice(sorted(words))
        a, b = rng.choice(words[tag]), rng.choice(words[tag])
        c = collators[tag].compare(a, b)
        out.write("%s\t%s\t%s\t%d\n" % (tag, a, b, (c > 0) - (c < 0)))
PY
cat >"$tmp/sort.lua" <<LUA
-- The locale sort's configuration block: version 1, then the language tag (UTF-16LE, counted).
local function block(tag)
  return string.pack("<i4i4", 1, #tag) .. tag:gsub(".", "%0\0")
end
function main()
  local guid = nil
  local out = assert(io.open("$tmp/ours.txt", "w"))
  local methods = {}
  for line in io.lines("$tmp/pairs.txt") do
    local tag, a, b = line:match("^(%S+)\t([^\t]*)\t([^\t]*)\t")
    local m = methods[tag]
    if not m then
      m = zcSortMethod()
      assert(m:Init(g_pDoc:GetSortMethod(0):GetID()), "Init with the locale sort")
      local cfg = block(tag)
      assert(m:InitUsingCfgData(cfg, #cfg), "the configuration block for " .. tag)
      assert(m:GetCfgData() == cfg, "the method keeps the block")
      methods[tag] = m
    end
    local c = m:GetSort():Cmp(a, b)
    out:write(tag, "\t", a, "\t", b, "\t", (c > 0 and 1) or (c < 0 and -1) or 0, "\n")
  end
  out:close()
end
LUA
# A document whose first sort method is the locale sort: the sample's.
timeout -k 10 120 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/sort.lua" "$samples/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the script failed"
[ "$(wc -l <"$tmp/ours.txt")" -eq 1000 ] || fail "the script compared $(wc -l <"$tmp/ours.txt") pairs, not 1000"
diff "$tmp/pairs.txt" "$tmp/ours.txt" >&2 || fail "the signs differ from python3-icu's"
exit 0
