#!/usr/bin/env bash
# The editor's File > Save of one changed entry on native files of 1,000 and 117,000 short
# entries: the median and best of each and the ratio of the medians (the aim: at most 2).
# usage: save-bench.sh <build folder> [saves]   (under a display: scripts/with-xvfb)
set -u
build=${1:?build folder} saves=${2:-20}
tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
declare -A median
for n in 1000 117000; do
  "$build/bin/zd_make_samples" --fixture "$n" "$tmp/f$n" short >/dev/null || { echo "the fixture of $n entries could not be written"; exit 1; }
  line=$(ZD_SAVEBENCH_SAVES=$saves timeout 900 "$build/bench/bench_editor_save" --nouserinteraction "$tmp/f$n.zddict" 2>"$tmp/err$n" | grep '^SAVE-MS:')
  [ -n "$line" ] || { echo "the run on $n entries failed:"; tail -20 "$tmp/err$n"; exit 1; }
  read -r _ med best entries <<<"$line"
  median[$n]=$med
  printf 'File > Save of one changed entry at %7d entries: median %8.2f ms, best %8.2f ms\n' "$entries" "$med" "$best"
done
awk -v a="${median[1000]}" -v b="${median[117000]}" 'BEGIN { printf "ratio 117,000 / 1,000 entries: %.2f (aim: at most 2)\n", b / a }'
