#!/usr/bin/env bash
# The style functions from a command-line script in the editor and the reader, on the sample: the
# script lists every style set's styles (their stored lines) and output orders, which must equal
# the structure block of the file (read with sqlite3 and Python); then it tries six changes (a
# style's bold and size, a style set's clone, a swap in an order, an item hidden, an element's
# styles hidden through the visibility function). The editor makes them; the reader refuses each,
# its listing afterwards is the same as before and the file is left as it was.
#   reader.sh <zedra|zdreader> <sample.zddict>
check=gui.scriptstyles.reader
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict"
py=/usr/bin/python3
[ -x "$py" ] || py=python3
# The stored listing: "style <set> <element> <attribute or -> <line>" and
# "order <set> <element> <type>:<name>:<visible> ...", as the script writes it.
sqlite3 "$tmp/sample.zddict" "select xml from structure where part='structure'" >"$tmp/structure.xml" ||
  fail "sqlite3 cannot read the sample's structure block"
"$py" - "$tmp/structure.xml" >"$tmp/stored.txt" <<'PY' || fail "the structure block does not parse"
import sys, xml.etree.ElementTree as ET
text = open(sys.argv[1], encoding="utf-8").read()
root = ET.fromstring(text[text.index("<zedralexicon"):] if "<zedralexicon" in text else text)
kinds = {"element": "element", "attribute": "attribute", "pcdata": "pcdata"}
sets = list(root.iter("styleset"))
for s in sets:
    for st in s.findall("style"):
        print("style", s.get("name"), st.get("elementname"), st.get("attributename") or "-", st.get("style"))
for s in sets:
    name = s.get("name")
    for oe in s.iter("order_element"):
        items = ["%s:%s:%s" % (kinds[i.get("type")], i.get("name"), i.get("visible")) for i in oe.findall("order_item")]
        print(" ".join(["order", name, oe.get("elementname")] + items))
PY
[ -s "$tmp/stored.txt" ] || fail "the sample's structure block lists no styles"
grep '^style ' "$tmp/stored.txt" | awk '{ print $2 "\t" $3 "\t" $4 }' >"$tmp/pairs.txt"
cat >"$tmp/styles.lua" <<LUA
local function listing(path)
  local out = assert(io.open(path, "w"))
  local styles = 0
  for line in io.lines("$tmp/pairs.txt") do
    local setName, elem, attr = line:match("^(.-)\t(.-)\t(.-)$")
    for s = 0, g_pDoc:GetNumStyleSets() - 1 do
      local set = g_pDoc:GetStyleSet(s)
      if set:GetName() == setName then
        local st = attr == "-" and set:FindElementStyleByName(elem) or set:FindAttributeStyleByName(elem, attr)
        out:write("style ", setName, " ", elem, " ", attr, " ", st and st:GetStyleAsCSVString() or "MISSING", "\n")
      end
    end
  end
  local kinds = { [ORDER_ELEMENT] = "element", [ORDER_ATTRIBUTE] = "attribute", [ORDER_PCDATA] = "pcdata" }
  for s = 0, g_pDoc:GetNumStyleSets() - 1 do
    local set = g_pDoc:GetStyleSet(s)
    styles = styles + set:GetNumStyles()
    local order = set:GetOrder()
    for i = 0, order:GetNumElements() - 1 do
      local items = order:GetOrderElementByIndex(i)
      local row = { "order", set:GetName(), items:GetElement():GetName() }
      for j = 0, items:GetNumOrderItems() - 1 do
        local item = items:GetOrderItem(j)
        local t = item:GetType()
        local name = "#PCDATA"
        if t == ORDER_ELEMENT then name = tolua.cast(item, "zcOrderElement"):GetElement():GetName()
        elseif t == ORDER_ATTRIBUTE then name = tolua.cast(item, "zcOrderAttribute"):GetAttribute():GetName() end
        row[#row + 1] = kinds[t] .. ":" .. name .. ":" .. (item:IsVisible() and "1" or "0")
      end
      out:write(table.concat(row, " "), "\n")
    end
  end
  out:write("count ", styles, "\n")
  out:close()
end

function main()
  listing("$tmp/before.txt")
  local out = assert(io.open("$tmp/changes.txt", "w"))
  local set = g_pDoc:GetCurrentStyles()
  local sense = g_pDoc:GetDTD():FindElementByName("Sense")
  local items = set:GetOrder():GetOrderElement(sense)
  local tries = {
    { "bold", function() set:FindElementStyleByName("Sense"):SetBold(1) end },
    { "size", function() set:FindAttributeStyleByName("Lemma", "LemmaSign"):SetFontSize(22) end },
    { "clone", function() local c = zCloneStyleSet(set, "Scripted") g_pDoc:AddStyleSet(c) end },
    { "swap", function() items:SwopItems(0, 1) end },
    { "hide", function() items:GetOrderItem(0):SetVisible(false) end },
    { "visibility", function() zSetElementStyleVisibility(g_pDoc:GetDTD():FindElementByName("Example"), g_pDoc, false, nil) end },
  }
  for _, t in ipairs(tries) do
    local ok, e = pcall(t[2])
    out:write(t[1], " ", tostring(ok), ok and "" or (" " .. (tostring(e):match("this program changes no document") and "refused" or tostring(e))), "\n")
  end
  out:write("sets ", g_pDoc:GetNumStyleSets(), "\n")
  out:write("dirty ", tostring(g_pDoc:IsDirty()), "\n")
  out:close()
  listing("$tmp/after.txt")
end
LUA
timeout -k 10 90 "$prog" --nouserinteraction --autoexit --runluascript "$tmp/styles.lua" "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "$app exited with $rc"; }
for f in before after changes; do [ -s "$tmp/$f.txt" ] || fail "the script wrote no $f.txt"; done
# Every style and order reads as the file stores it, and there are no styles besides those.
grep -v '^count ' "$tmp/before.txt" | diff "$tmp/stored.txt" - >&2 || fail "$app: the styles and orders read differ from the file's"
[ "$(sed -n 's/^count //p' "$tmp/before.txt")" = "$(grep -c '^style ' "$tmp/stored.txt")" ] ||
  fail "$app: the style sets hold $(sed -n 's/^count //p' "$tmp/before.txt") styles, the file $(grep -c '^style ' "$tmp/stored.txt")"
echo "PASS: $app: every style line and output order read by the script equals the file's structure block"
if [ "$app" = zdReader ]; then
  expected="bold false refused
size false refused
clone false refused
swap false refused
hide false refused
visibility false refused
sets 2
dirty false"
  diff <(printf '%s\n' "$expected") "$tmp/changes.txt" >&2 || fail "zdReader: the changes were not all refused"
  diff "$tmp/before.txt" "$tmp/after.txt" >&2 || fail "zdReader: a refused change altered the styles or orders"
  cmp "$sample" "$tmp/sample.zddict" || fail "zdReader: the file changed"
  echo "PASS: zdReader: six style changes refused ("this program changes no document"); styles, orders and file unchanged"
else
  expected="bold true
size true
clone true
swap true
hide true
visibility true
sets 3
dirty true"
  diff <(printf '%s\n' "$expected") "$tmp/changes.txt" >&2 || fail "Zedra: the changes were not all made"
  ! diff -q "$tmp/before.txt" "$tmp/after.txt" >/dev/null || fail "Zedra: the changes show in no style or order"
  echo "PASS: Zedra: the six style changes are made and show in the listing"
fi
exit 0
