#!/usr/bin/env bash
# The entry list's converting batch actions in the real editor, attended: XMLtoXMLMultipass over a
# stylesheet pass and a regex pass, LuaEntry over tagged entries. The
# converted entry's XML must be what xsltproc and the regex make of it (compared canonically).
# usage: convert.sh <zd_tagging_scenario> <sample.zddict>
check=tagging-convert
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
mkdir -p "$tmp/passes/Pass001" "$tmp/passes/Pass002"
cat >"$tmp/passes/Pass001/upper.xsl" <<'XSL'
<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="@*|node()"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
  <xsl:template match="text()"><xsl:value-of select="translate(., 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"/></xsl:template>
</xsl:stylesheet>
XSL
# The last O of each text run becomes "[o]" (tags are left alone).
printf '(>[^<]*)O([^<]*<)\t\\1[o]\\2\n' >"$tmp/passes/Pass002/mark.regex"
printf 'local f = io.open("%s/lua.log", "a")\nf:write("run\\n")\nf:close()\n' "$tmp" >"$tmp/count.lua"
preseed_attended fonts
ZD_TAG_DIR="$tmp" ZD_TAG_SCENARIO=convert timeout -k 10 180 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$tmp" "$!"
checks_ran "$tmp/out" "$rc" "the script ran once for each tagged entry: 3" "run"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
# What the passes should have made of the entry: xsltproc, then the regex on the text.
xsltproc "$tmp/passes/Pass001/upper.xsl" "$tmp/before.xml" >"$tmp/expected.xml" || fail "xsltproc failed"
python3 - "$tmp/expected.xml" "$tmp/after.xml" <<'PY' || fail "the converted entry differs from xsltproc and the regex"
import re, sys
import xml.etree.ElementTree as ET
expected = re.sub(r"(>[^<]*)O([^<]*<)", r"\1[o]\2", open(sys.argv[1], encoding="utf-8").read().split("?>", 1)[-1])
after = open(sys.argv[2], encoding="utf-8").read()
a, b = ET.canonicalize(expected, strip_text=True), ET.canonicalize(after, strip_text=True)
if a != b or "[o]" not in after:
    print("expected:", a[:400]); print("after:   ", b[:400]); sys.exit(1)
PY
exit 0
