#!/usr/bin/env bash
# "Optimize PNGs" (batchtools_scenario.cpp) on a corpus file of 200 of the shipped PNG icons, one
# of them deleted from disk before the start. Checks here: the files the cancelled run reached are
# no larger, valid PNGs with the same pixels and modification times; the files after the cancel
# and every file of the run without the optimiser are byte for byte as they were.
# usage: batchtools.sh <zd_batchtools_scenario> <make_corpus_file>
check=batchtools
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 make=$2
src=$(cd "$(dirname "$0")/../../../data/Images" && pwd)
work=$tmp/work
mkdir -p "$work/png" "$work/orig" "$tmp/emptybin" "$HOME/Documents"
command -v pngcrush >/dev/null && command -v pngcheck >/dev/null && command -v compare >/dev/null ||
  fail "pngcrush, pngcheck and imagemagick are installed by scripts/install-deps"
i=0
while IFS= read -r f && [ "$i" -lt 200 ]; do
  i=$((i + 1))
  name=$(printf '%03d icon.png' "$i")
  cp "$f" "$work/png/$name"
  touch -d "2011-03-04 05:06:07.123456789" "$work/png/$name"
  cp -p "$work/png/$name" "$work/orig/$name"
done < <(find "$src" -name '*.png' | LC_ALL=C sort)
[ "$i" -eq 200 ] || fail "only $i PNGs found in data/Images"
files=()
for n in $(seq 1 200); do files+=("$work/png/$(printf '%03d icon.png' "$n")"); done
"$make" "$work/pngs.zdcorpus" "${files[@]}" >"$tmp/made.out" 2>&1 || fail "make_corpus_file: $(cat "$tmp/made.out")"
rm "$work/png/005 icon.png"

ZD_SCENARIO_EMPTY_PATH=$tmp/emptybin timeout -k 10 300 "$prog" "$work/pngs.zdcorpus" >"$tmp/out" 2>&1
rc=$?
grep -E "^(PASS|FAIL):" "$tmp/out" >&2
[ "$rc" -eq 0 ] || fail "scenario exit status $rc"
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
grep -q "^PASS: the checks ran to their end" "$tmp/out" || fail "the scenario did not run to its end"
at=$(sed -n 's/^CANCELLED_AT: //p' "$tmp/out")
log=$(sed -n 's/^LOG: //p' "$tmp/out")
[ -f "$log" ] || fail "no log at $log"
grep -qF "SKIPPING FILE AS IT DOESNT EXIST: $work/png/005 icon.png" "$log" || fail "the deleted file was not reported"
# No file was worked on twice in the cancelled run (the second choice started nothing).
dup=$(sed '/OPTIMIZEPNGS:WARNING:pngcrush not found/q' "$log" | grep -o 'PNG_OPTIMIZE:/.*' | sort | uniq -d | head -1)
[ -z "$dup" ] || fail "a file was optimised twice: $dup"

shrunk=0 reached=0
for n in $(seq 1 200); do
  [ "$n" -eq 5 ] && continue
  name=$(printf '%03d icon.png' "$n")
  f=$work/png/$name o=$work/orig/$name
  if [ "$n" -ge "$((at + 1))" ]; then
    cmp -s "$f" "$o" || fail "$name after the cancel was changed"
    continue
  fi
  reached=$((reached + 1))
  [ "$(stat -c %s "$f")" -le "$(stat -c %s "$o")" ] || fail "$name grew"
  cmp -s "$f" "$o" || shrunk=$((shrunk + 1))
  [ "$(stat -c %Y.%y "$f")" = "$(stat -c %Y.%y "$o")" ] || fail "$name lost its modification time"
  pngcheck -q "$f" >/dev/null 2>&1 || fail "$name is no valid PNG"
  [ "$(compare -metric AE "$f" "$o" null: 2>&1)" = "0" ] || fail "$name has other pixels"
done
[ "$shrunk" -gt 0 ] || fail "no file was made smaller"
echo "optimize PNGs: cancelled at $at of 200, $reached files reached ($shrunk smaller, none larger, same pixels and times), the rest untouched; refused while running; skipped the deleted file; the run without pngcrush changed nothing"
exit 0
