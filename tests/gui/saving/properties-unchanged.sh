#!/usr/bin/env bash
# The first Save of an unchanged document that another program wrote: the document's properties
# block as that program wrote it (three properties, one of them at the value the editor would
# default it to, none of the editor's help texts) is read, File > Save runs through its menu
# command, and the file then holds the same properties and no default the editor declared on open.
. "$(dirname "$0")/common.sh"
export ZD_SAVING_SCENARIO=save-unchanged
file=$tmp/foreign.zddict
cp "$samples/sample.zddict" "$file"
python3 - "$file" <<'PY' || fail "the properties could not be written into the file"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
xml = ('<properties>\n'
       '<property type="2" path="Format" key="SenseReferencePrefix" value="::"/>\n'
       '<property type="0" path="TreeView" key="AlwaysAddLast" value="false"/>\n'
       '<property type="2" path="Custom/Tool" key="Note" value="kept &amp; as is"/>\n'
       '</properties>\n')
if db.execute("UPDATE structure SET xml = ? WHERE part = 'properties'", (xml,)).rowcount != 1:
    sys.exit(1)
db.commit()
PY

timeout -k 10 120 "$prog" --nouserinteraction "$file" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "File > Save ran on the unchanged document" "run"

python3 - "$file" <<'PY' || fail "the saved file's document properties are not the ones it had"
import html, re, sqlite3, sys
xml = sqlite3.connect(sys.argv[1]).execute("SELECT xml FROM structure WHERE part = 'properties'").fetchone()[0]
found = set()
for attrs in re.findall(r'<property ([^>]*)/>', xml):
    a = {k: html.unescape(v) for k, v in re.findall(r'(\w+)="([^"]*)"', attrs)}
    found.add((a.get('path'), a.get('key'), a.get('value')))
want = {('Format', 'SenseReferencePrefix', '::'), ('TreeView', 'AlwaysAddLast', 'false'),
        ('Custom/Tool', 'Note', 'kept & as is')}
if found != want:
    print('written but not held before:', sorted(found - want), file=sys.stderr)
    print('held before but lost:', sorted(want - found), file=sys.stderr)
    sys.exit(1)
PY
echo "save of an unchanged document: its three document properties kept, no declared default written"
