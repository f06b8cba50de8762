#!/usr/bin/env bash
# The import-side tools through the Tools menu (importrepair_scenario.cpp): the files they read
# are written here by Python, and their file dialogs answered by typing the paths.
# usage: importrepair.sh <scenario program> <sample.zddict> <screenshot folder>
check=importrepair
. "$(dirname "$0")/toolcheck.sh"
mkdir -p "$work/batch"
python3 - "$work" <<'PY' || fail "the input files could not be written"
import json, sys
work = sys.argv[1]
def entry(lemma, *tes):
    return {"element": "Lemma", "attributes": {"LemmaSign": lemma},
            "children": [{"element": "Sense", "children": [
                {"element": "TE", "children": [{"text": t}]} for t in tes]}]}
# Two entries, escaped as \u (ensure_ascii), a character beyond the Basic Multilingual Plane.
with open(work + "/python.json", "w") as f:
    json.dump([entry("\u03bb\u03cc\u03b3\u03bf\u03c2", "\u6f22\u5b57 \U0001d11e"), entry("zeta", "z")], f)
# Faulty files: cut in the middle, a byte that is not UTF-8, nodes nested 10,000 deep.
text = json.dumps([entry("cut%d" % i, "x") for i in range(5)])
open(work + "/truncated.json", "w").write(text[: len(text) // 2])
open(work + "/badutf8.json", "wb").write(b'{"element":"Lemma","attributes":{"LemmaSign":"a\xc3\x28"}}')
deep = {"text": "bottom"}
for _ in range(10000):
    deep = {"element": "Sense", "children": [deep]}
sys.setrecursionlimit(100000)
open(work + "/deep.json", "w").write(json.dumps({"element": "Lemma", "attributes": {"LemmaSign": "deep"}, "children": [deep]}))
for name in ("a.b", "c", "d"):
    with open(work + "/batch/" + name + ".json", "w", encoding="utf-8") as f:
        json.dump(entry("batch-" + name, name), f, ensure_ascii=False)
# Toolbox standard format: a header line, four records, a continuation line.
with open(work + "/lexicon.sf", "w", encoding="utf-8") as f:
    f.write("\\_sh v3.0  400  Toolbox\n\n")
    for i, (word, gloss) in enumerate([("x\u0331aat", "fish"), ("yaakw", "canoe"), ("k\u00e1a", "man"), ("\u0142", "no")]):
        f.write("\\ge %s\n\\ps n\n\\de %s\n" % (word, gloss))
        if i == 1:
            f.write("  a second line\n")
        f.write("\n")
PY
ZD_IMPORT_WORK="$work" ZD_IMPORT_SHOTS="$shots" \
  timeout -k 10 200 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1 &
pid=$!
# Once the scenario says it copied an entry: the clipboard read as another program reads it,
# parsed by jq (the scenario waits for clip.done, serving the clipboard meanwhile).
(
  while kill -0 "$pid" 2>/dev/null; do
    if [ -f "$work/copied" ]; then
      rm -f "$work/copied"
      timeout 20 xclip -o -selection clipboard >"$work/clip.json" 2>/dev/null
      if jq -e -r '.attributes.LemmaSign' "$work/clip.json" >"$work/clip.lemma" 2>/dev/null &&
        jq -e '.element and (.children | type == "array")' "$work/clip.json" >/dev/null 2>&1; then
        echo parsed >"$work/clip.done"
      else
        echo "not parsed" >"$work/clip.done"
      fi
    fi
    # sound sleep: a poll's pause while the scenario runs, bounded by its lifetime
    sleep 0.2
  done
) &
answer_file_dialogs "$work" "$pid"
checks_ran "$tmp/out" "$rc" "import-side tools ran through the Tools menu" "import-side tools"
[ "$answered" -eq 7 ] || fail "$answered file dialogs answered, expected 7"
ZD_IMPORT_WORK="$work" ZD_IMPORT_REOPEN=1 timeout -k 10 90 "$prog" --nouserinteraction "$work/sample.zddict" \
  >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "the reopened file holds what was imported" "reopening run"
# The Python-written entry, read from the reopened dictionary's native XML by xmllint.
te=$(xmllint --xpath 'string(//Lemma[@LemmaSign="λόγος"]/Sense/TE)' "$work/reopened.xml") ||
  fail "xmllint could not read the reopened dictionary's XML"
[ "$te" = "漢字 𝄞" ] || fail "the imported TE reads \"$te\" in the reopened XML"
n=$(xmllint --xpath 'count(//Section[@Name="c"]/Lemma)' "$work/reopened.xml")
[ "$n" = 1 ] || fail "section c holds $n entries in the reopened XML, expected 1"
for shot in tagged-shared.png batch-sections.png regex-preview.png; do
  [ -s "$shots/$shot" ] || fail "no screenshot $shot"
done
echo "import-side tools: regex rules, hex references, shared headwords, JSON single and batch, Toolbox analysis"
