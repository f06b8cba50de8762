#!/usr/bin/env bash
# The corpus configuration dialog (corpusconfigure_scenario.cpp) on a copy of the sample. The texts
# folder holds generated texts, a hidden folder, a folder link and part of the Debian fixture; the
# expected grid rows are a Python walk of it with the same type filter. The file dialog of Add file
# is answered here by typing the path. A second run checks the saved corpus; the saved file is
# searched for the password in UTF-8, UTF-16 and UTF-32. The second run also encrypts all texts; a
# third searches them, and their encrypted files are read here for words of the plain ones.
# usage: corpusconfigure.sh <scenario program> <sample.zddict> <source folder> <screenshot folder>
check=corpusconfigure
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 src=$3 shots=$4
preseed_attended fonts
work=$tmp/work
mkdir -p "$work/texts/sub/deeper" "$work/texts/.hidden" "$work/single" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
fixtures=$src/tests/fixtures/corpus

# Texts of plain lower-case words, every line different, so that any two results differ in their
# sort keys.
python3 - "$work" <<'PY' || fail "could not write the texts"
import sys, random
work = sys.argv[1]
rng = random.Random(7)
words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma".split()
def text(path, n):
    with open(path, "w", encoding="utf-8") as f:
        for i in range(n):
            left = " ".join(rng.choice(words) for _ in range(4))
            right = " ".join(rng.choice(words) for _ in range(4))
            f.write(f"{left} house {right} {i}\n")
text(f"{work}/texts/one.txt", 60)
text(f"{work}/texts/two.txt", 60)
text(f"{work}/texts/sub/three.txt", 40)
text(f"{work}/texts/sub/deeper/four.txt", 40)
text(f"{work}/texts/.hidden/hidden.txt", 5)
text(f"{work}/single/extra.txt", 20)
open(f"{work}/texts/README", "w").write("no dot in the name\n")
PY
ln -s "$work/texts/sub" "$work/texts/link" || fail "no folder link"
python3 "$fixtures/make_debian_corpus.py" build "$tmp/debian" --text-only >"$tmp/debian.out" 2>&1 ||
  fail "the Debian fixture could not be built: $(tail -3 "$tmp/debian.out")"
mkdir -p "$work/texts/debian"
for f in $(ls "$tmp"/debian/handbook-text/*/*.txt 2>/dev/null | head -3); do
  cp "$f" "$work/texts/debian/$(basename "$(dirname "$f")")-$(basename "$f")"
done
[ "$(ls "$work/texts/debian" | wc -l)" -eq 3 ] || fail "no Debian texts"

# The rows Add folder must give: each folder's matching files by name, then its subfolders by
# name, hidden folders skipped, folder links not followed. The entry chosen is every file's,
# "*.*", which takes names without a dot too (README), as its label says.
python3 - "$work/texts" >"$work/expected-rows.txt" <<'PY' || fail "the walk failed"
import os, sys, fnmatch
pattern = "*.*"
def walk(folder):
    entries = sorted(os.listdir(folder))
    for e in entries:
        p = os.path.join(folder, e)
        if os.path.isfile(p) and not os.path.islink(p) and (pattern == "*.*" or fnmatch.fnmatchcase(e, pattern)):
            print(f"{e}\t{p}")
    for e in entries:
        p = os.path.join(folder, e)
        if os.path.isdir(p) and not os.path.islink(p) and not e.startswith("."):
            walk(p)
walk(sys.argv[1])
PY
ZD_CORPUS_SCENARIO=configure ZD_CORPUS_WORK="$work" \
  timeout -k 10 300 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out1" 2>&1 &
answer_file_dialogs "$work" "$!"
cmp -s "$work/expected-rows.txt" "$work/grid-rows.txt" ||
  fail "the grid's rows differ from the walk: $(diff "$work/expected-rows.txt" "$work/grid-rows.txt" | head -8)"
checks_ran "$tmp/out1" "$rc" "File > Save leaves the document clean" "configure run"
[ "$answered" -ge 2 ] || fail "$answered file dialogs answered, expected 2"
cp "$work/corpusconfigure-missing.png" "$shots/" 2>/dev/null || fail "no screenshot of the missing file's row"

# The results after the sort keys moved, in the panel's order, equal Python's sort of them by the
# new keys (words of the left context counted from its end, of the right from its start).
in_key_order() { # <rows.tsv> <order.txt>
  python3 - "$1" "$2" <<'PY'
import sys
order = [int(k) for k in open(sys.argv[2]).read().split()]
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
def keys(r):
    left, match, right, source = (x.lower() for x in r)
    lw, rw = left.split(), right.split()
    v = [match] + [lw[-i] if len(lw) >= i else "" for i in range(1, 5)] + \
        [rw[i] if len(rw) > i else "" for i in range(4)] + [source]
    return [v[k] for k in order]
if len(rows) < 100:
    sys.exit(f"only {len(rows)} rows")
if sorted(rows, key=keys) != rows:
    sys.exit("rows differ from the sort by the keys " + str(order))
PY
}
in_key_order "$work/rows.tsv" "$work/order.txt" || fail "the panel's lines are not in the new key order"

for enc in utf-8 utf-16-le utf-32-le; do
  python3 - "$work/sample.zddict" "$(cat "$work/password")" "$enc" <<'PY' || fail "the password is in the saved file ($enc)"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(1 if sys.argv[2].encode(sys.argv[3]) in data else 0)
PY
done
ZD_CORPUS_SCENARIO=reopen ZD_CORPUS_WORK="$work" \
  timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out2" 2>&1
checks_ran "$tmp/out2" $? "File > Save after Encrypt all leaves the document clean" "reopening run"
# The search shown before two more keys moved follows their order once the dialog closed.
in_key_order "$work/rows-resorted.tsv" "$work/order-resorted.txt" ||
  fail "the shown search's lines are not in the order of the keys moved after it"
# Encrypt all: every encrypted copy on disk holds none of its text's lines in the clear.
[ "$(wc -l <"$work/encrypted-files.txt")" -gt 5 ] || fail "too few encrypted texts listed"
while IFS= read -r f; do
  python3 - "$f" <<'PY' || fail "$f is not encrypted"
import sys
data = open(sys.argv[1], "rb").read()
plain = open(sys.argv[1][:-len(".zecrypt")], "rb").read()
lines = {l.strip() for l in plain.splitlines() if len(l.strip()) >= 12}
sys.exit(1 if not data or not lines or any(l in data for l in lines) else 0)
PY
done <"$work/encrypted-files.txt"
ZD_CORPUS_SCENARIO=encrypted ZD_CORPUS_WORK="$work" \
  timeout -k 10 120 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out3" 2>&1
checks_ran "$tmp/out3" $? "the flag clicked once marks the document changed" "encrypted run"
echo "corpus configuration: folder and file added, rows removed, flag, encryption, wrong password, sort order (a shown search re-sorted), saved, all encrypted"
