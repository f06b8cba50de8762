-- Writes what the script functions give over the word list and the pattern pairs, one record a
-- line, fields hex-coded (references.py compares them with the outside references).
local function hex(s)
  return (tostring(s):gsub(".", function(c) return string.format("%02x", c:byte()) end))
end
local out = assert(io.open(OUT, "w"))
local function put(...)
  local t = {}
  for i, v in ipairs({...}) do t[i] = hex(v) end
  out:write(table.concat(t, "\t"), "\n")
end
local function b(v) return v and "1" or "0" end

local words = {}
for line in io.lines(WORDS) do words[#words + 1] = line end

for line in io.lines(PAIRS) do
  local flag, pattern, text = line:match("^([^\t]*)\t([^\t]*)\t(.*)$")
  local cs = flag ~= "i"
  local v = zRegSearch(text, pattern, cs)
  local found = {}
  for i = 0, v:size() - 1 do
    local m = v[i]
    found[#found + 1] = m:GetPos() .. ":" .. m:GetLen()
  end
  put("re", flag, pattern, text, b(zRegContains(text, pattern, cs)), b(zRegMatch(text, pattern, cs)),
      table.concat(found, ","), (zRegReplace(text, pattern, "<$&>", cs)))
end

local fields = {"plain", "a,b", 'say "hi"', "line\nbreak", " lead", "", "ab\"", "שלום, עולם"}
for _, w in ipairs(words) do fields[#fields + 1] = w end
for _, w in ipairs(fields) do put("csv", w, (zEscapeCSVString(w))) end

local markup = {"<a href=\"x\">", "Tom & Jerry", "it's", "a > b < c", "&amp;", "plain", "ΑΘΗΝΑ & 😀"}
for _, w in ipairs(words) do markup[#markup + 1] = w end
for _, w in ipairs(markup) do put("html", w, zEscapeHTMLChars(w), zEscapeHTMLChars8(w)) end

for _, w in ipairs(words) do
  put("case", w, (zMakeLower(w)), (zMakeUpper(w)))
  put("strip", w, (zStripDiacritics(w)))
  put("soundex", w, (zSoundex(w)))
end
for i = 1, #words - 1 do
  put("lev", words[i], words[i + 1], (zLevenshteinDistance(words[i], words[i + 1])))
end

for i = 1, 5 do
  local g = zStringToGUID("")
  assert(zCreateGUID(g))
  local s1, s2 = zGUIDToString(g), zGUIDToString2(g)
  local back = zStringToGUID(s2)
  put("guid", s1, s2, zGUIDToString2(back))
end
put("guid", "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
    zGUIDToString2((zStringToGUID("{6B29FC40-CA47-1067-B31D-00DD010662DA}"))),
    zGUIDToString2((zStringToGUID("6b29fc40-ca47-1067-b31d-00dd010662da"))))

-- ten instants around the change to summer time in central Europe (2026-03-29 02:00 +01:00)
local dates = {"2026-03-28T23:59:59+01:00", "2026-03-29T00:30:00+01:00", "2026-03-29T01:59:59+01:00",
               "2026-03-29T03:00:00+02:00", "2026-03-29T03:30:15+02:00", "2026-03-29 12:00",
               "2026-03-29T00:59:59Z", "2026-03-29T01:00:00Z", "2026-10-25T02:30:00+02:00",
               "2026-10-25T02:30:00+01:00"}
for _, d in ipairs(dates) do put("date", d, (zDateTimeToStr((zStrToDateTime(d))))) end
out:close()
