#!/usr/bin/env bash
# Languages added to a termbase that translate-toolkit wrote (English and French), through the
# real dialogs of the editor (languages_scenario.cpp); the termbase written as TBX is then read by
# xmllint and by translate-toolkit's TBX reader: the German and Arabic language sets are there
# with the terms given. File > Save writes a native file (its chooser answered here by typing the
# path). A second run cancels the languages dialog: the file stays as it was.
# usage: languages.sh <zd_termbase_languages_scenario> <folder for the screenshots>
check=termbase-languages
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 shots=$2
preseed_attended fonts
for tool in csv2tbx xmllint; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
printf '"source","target"\n"house","maison"\n"tree","arbre"\n"river","rivière"\n' >"$tmp/terms.csv"
csv2tbx "$tmp/terms.csv" "$tmp/terms.tbx" >/dev/null 2>&1 || fail "csv2tbx failed"
sed -i 's/xml:lang="xx"/xml:lang="fr"/' "$tmp/terms.tbx"
cp "$tmp/terms.tbx" "$tmp/cancel.tbx"
cp "$tmp/terms.tbx" "$tmp/original.tbx"
mkdir -p "$shots"

work=$tmp/work
mkdir -p "$work"
ZD_TERMBASE_OUT=$tmp/saved ZD_SCENARIO_WORK=$work ZD_SCENARIO_SHOTS=$shots timeout -k 10 200 "$prog" --nouserinteraction "$tmp/terms.tbx" >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out1" "$rc" "the scenario ran to its end" "add"
[ "$answered" -eq 1 ] || fail "$answered file choosers answered, expected 1 (File > Save)"
cmp -s "$tmp/terms.tbx" "$tmp/original.tbx" || fail "File > Save wrote over the TBX file it was opened from"
xmllint --noout "$tmp/saved.tbx" || fail "the written termbase is not well-formed"
found=$(/usr/bin/python3 - "$tmp/saved.tbx" <<'PY'
import sys
from lxml import etree
tree = etree.parse(sys.argv[1])
xml = "{http://www.w3.org/XML/1998/namespace}lang"
sets = {}
for entry in tree.iter("termEntry"):
    for ls in entry.iter("langSet"):
        terms = [t.text or "" for t in ls.iter("term")]
        sets.setdefault(ls.get(xml), []).extend(terms)
from translate.storage import tbx
units = tbx.tbxfile.parsefile(sys.argv[1]).units
print(len(units), "|".join(sorted(k for k in sets if k)), "|".join(sets.get("de", [])), "|".join(sets.get("ar", [])))
PY
) || fail "the saved termbase could not be read"
echo "INFO: read back: $found" >&2
case "$found" in
*de*Haus*بيت*) ;;
*) fail "the saved termbase lacks the German or Arabic terms: $found" ;;
esac
grep -q ' ar|de|en|fr ' <<<"$found" || fail "the language sets are not en, fr, de and ar: $found"

ZD_TERMBASE_OUT=$tmp/cancelled ZD_TERMBASE_CANCEL=1 timeout -k 10 200 "$prog" --nouserinteraction "$tmp/cancel.tbx" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the scenario ran to its end" "cancel"
cmp -s "$tmp/cancel.tbx" "$tmp/original.tbx" || fail "the cancelled run changed the termbase file"
echo "termbase languages: added through the dialogs and saved; Cancel changes nothing"
