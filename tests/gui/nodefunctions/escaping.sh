#!/usr/bin/env bash
# A command-line script escapes a Greek, Hebrew and markup-laden text for XML and reads it back
# with the unescaping function; the escaped text, put inside an element, parses with xmllint and
# gives the text back. The same script lists what a sort-method file that does not load answers.
#   escaping.sh <zedra|zdreader>
check=nodefunctions.escaping
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "$0")/../checkenv.sh"
prog=$1
name=$(basename "$prog")
text='<p class="a&b">λόγος καὶ ἦθος — שָׁלוֹם עוֹלָם</p> & "quoted" '"'single'"' > <![CDATA[x]]>'
printf '%s' "$text" >"$tmp/text.txt"
cat >"$tmp/escape.lua" <<'LUA'
function main()
  local f = assert(io.open(os.getenv("ZD_TEXT_IN"), "rb"))
  local text = f:read("a")
  f:close()
  local results = {}
  for _, pair in ipairs({{"xml", zEscapeXMLCharacters, zUnescapeXMLCharacters},
                         {"pcdata", zEscapeXMLCharacters_PCDATA, zUnescapeXMLCharacters},
                         {"html", zEscapeHTMLCharacters, zUnescapeHTMLCharacters}}) do
    local escaped = pair[2](g_pDoc, text)
    assert(pair[3](g_pDoc, escaped) == text, pair[1] .. ": the text does not read back")
    assert(not escaped:find("<", 1, true), pair[1] .. ": a '<' left in " .. escaped)
    results[pair[1]] = escaped
  end
  local out = assert(io.open(os.getenv("ZD_TEXT_OUT"), "wb"))
  out:write("<x>" .. results.xml .. "</x>")
  out:close()
  local method, path = zLoadSortPlugin(os.getenv("ZD_TEXT_IN"), g_pDoc)
  assert(method == nil and path == os.getenv("ZD_TEXT_IN"), "a file that is no sort method")
end
LUA
ZD_TEXT_IN=$tmp/text.txt ZD_TEXT_OUT=$tmp/escaped.xml \
  timeout -k 10 60 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/escape.lua" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$name exited with $rc"; }
grep -q -F "Lua error" "$log" && fail "the script failed"
grep -q -F "}end-script" "$log" || fail "the script did not run to its end"
[ -s "$tmp/escaped.xml" ] || fail "the script wrote nothing"
back=$(xmllint --noout "$tmp/escaped.xml" 2>&1) || fail "xmllint refused the escaped text: $back"
# (the text ends in no line break: the one xmllint adds goes with the command substitution)
read_back=$(xmllint --xpath 'string(/x)' "$tmp/escaped.xml") || fail "xmllint read no text"
[ "$read_back" = "$text" ] || fail "xmllint read another text: $read_back"
exit 0
