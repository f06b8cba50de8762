#!/usr/bin/env bash
# The attribute panels with a dictionary's friendly names, letters numbering, a right-to-left list
# field and, in a termbase, the term in the list columns' captions. The dictionary is the sample's
# native XML with the fields added by the script below (native XML keeps no document properties,
# so the scenario gives the friendly names as the properties dialog would); the termbase is a TBX
# file written here, opened through the TBX importer. xmllint reads the letters edit and the
# Arabic value back from the document's native XML.
# usage: friendly-names.sh <zd_friendlynames_scenario> <sample.xml> <screenshot folder>
source "$(dirname "$0")/../frame/common.sh"
check=entry-friendlynames
prog=$1 sample=$2 shots=$3
mkdir -p "$shots"
python3 - "$sample" "$tmp/work.xml" <<'PY' || fail "the script could not make the dictionary from the sample"
import re, sys
xml = open(sys.argv[1], encoding="utf-8").read()
def sub(old, new):
    global xml
    if old not in xml:
        sys.exit("the sample has no " + old)
    xml = xml.replace(old, new)
# Integer fields of senses numbered with letters ("Order", and "Rank" with a list of suggestions),
# and an Arabic list field of examples, right to left, with three items.
sub('<!ATTLIST Sense Number CDATA #IMPLIED>\n',
    '<!ATTLIST Sense Number CDATA #IMPLIED>\n<!-- ATTDATA NDATA,NONE,#NORMAL,ltr -->\n<!ATTLIST Sense Order CDATA "0">\n'
    '<!-- ATTDATA NDATA,Ranks,#NORMAL,ltr -->\n<!ATTLIST Sense Rank CDATA "0">\n')
sub('<!ATTLIST Example Source CDATA #IMPLIED>\n',
    '<!ATTLIST Example Source CDATA #IMPLIED>\n<!-- ATTDATA CDATA,Arabic words,#IMPLIED,rtl -->\n'
    '<!ATTLIST Example Arabic CDATA #IMPLIED>\n')
sub('<attributetype name="Number" id="103" flags="4"/>',
    '<attributetype name="Number" id="103" flags="4"/><attributetype name="Order" id="104" flags="0"/>'
    '<attributetype name="Rank" id="105" flags="0"/>')
sub('<attributetype name="Source" id="3" flags="0"/>',
    '<attributetype name="Source" id="3" flags="0"/><attributetype name="Arabic" id="4" flags="256"/>')
sub('</dtdlist>\n<xreftypes>',
    '</dtdlist>\n<dtdlist id="16" name="Arabic words"><dtdlistitem id="17" name="كتاب"/>'
    '<dtdlistitem id="18" name="قلم"/><dtdlistitem id="19" name="بيت"/></dtdlist>\n'
    '<dtdlist id="20" name="Ranks"><dtdlistitem id="21" name="1"/><dtdlistitem id="22" name="2"/></dtdlist>\n<xreftypes>')
xml, n = re.subn(r'(<style type="attribute" elementname="Sense" attributename="Number" style="([^"]*)">.*?</style>)',
                 lambda m: m.group(1) + ''.join('\n<style type="attribute" elementname="Sense" attributename="' + a
                 + '" style="' + m.group(2) + '"><style_autonumber type="2" always="1" breadth="0" depth="0"/></style>'
                 for a in ("Order", "Rank")), xml)
if n == 0:
    sys.exit("the sample's sense number has no style")
xml = xml.replace('<order_item type="attribute" name="Usage" visible="1"/>',
                  '<order_item type="attribute" name="Usage" visible="1"/><order_item type="attribute" name="Order" visible="1"/>'
                  '<order_item type="attribute" name="Rank" visible="1"/>')
xml = xml.replace('<order_item type="attribute" name="Source" visible="1"/>',
                  '<order_item type="attribute" name="Source" visible="1"/><order_item type="attribute" name="Arabic" visible="1"/>')
open(sys.argv[2], "w", encoding="utf-8").write(xml)
PY

ZD_FN_SCENARIO=dictionary ZD_FN_SHOTS="$shots" ZD_FN_EXPORT="$tmp/export.xml" timeout -k 10 170 "$prog" \
  --nouserinteraction "$tmp/work.xml" >"$tmp/dict.out" 2>&1
checks_ran "$tmp/dict.out" $? "the document's native XML is written" "dictionary run"
first_sense='//Lemma[@LemmaSign="always"]/Sense[1]'
order=$(xmllint --xpath "string($first_sense/@Order)" "$tmp/export.xml" 2>/dev/null)
[ "$order" = 3 ] || fail "the first sense of \"always\" has Order \"$order\" in the native XML, not 3"
rank=$(xmllint --xpath "string($first_sense/@Rank)" "$tmp/export.xml" 2>/dev/null)
[ "$rank" = 2 ] || fail "the first sense of \"always\" has Rank \"$rank\" in the native XML, not 2"
arabic=$(xmllint --xpath "string($first_sense/Example[1]/@Arabic)" "$tmp/export.xml" 2>/dev/null)
[ "$arabic" = "قلم" ] || fail "the example's Arabic value is \"$arabic\" in the native XML, not the item without marks"
echo "PASS: xmllint reads Order 3, Rank 2 and the Arabic item without direction marks" >&2

cat >"$tmp/terms.tbx" <<'TBX'
<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="en">
<martifHeader><fileDesc><sourceDesc><p>written by the check</p></sourceDesc></fileDesc></martifHeader>
<text><body>
<termEntry id="t1">
<langSet xml:lang="en"><tig><term>house key</term></tig></langSet>
<langSet xml:lang="de"><tig><term>Hausschlüssel</term></tig></langSet>
</termEntry>
<termEntry id="t2">
<langSet xml:lang="en"><tig><term>door</term></tig></langSet>
<langSet xml:lang="de"><tig><term>Tür</term></tig></langSet>
</termEntry>
</body></text>
</martif>
TBX
ZD_FN_SCENARIO=termbase ZD_FN_SHOTS="$shots" timeout -k 10 170 "$prog" --nouserinteraction "$tmp/terms.tbx" \
  >"$tmp/term.out" 2>&1
checks_ran "$tmp/term.out" $? "the term follows a no-break space and \"[\"" "termbase run"
echo "friendly names, letters, right-to-left list and term captions shown; edits stored as typed"
