#!/usr/bin/env bash
# 100,000 GetLemmaListEntry calls from Lua beside the same loop in C++, on the entry list of the
# 100,000-entry fixture in the real editor: both medians and their ratio (the goal: at most 5), the
# first round (which makes the value of every row) beside the C++ median, and the script engine's
# floor (the loop calling a bare C function that returns the row as a userdata) beside both.
# usage: sectionlist-bench.sh <build folder> [rounds]   (under a display: scripts/with-xvfb)
set -u
build=${1:?build folder} rounds=${2:-7}
tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
"$build/bin/zd_make_samples" --fixture 100000 "$tmp/f" short >/dev/null || { echo "the fixture could not be written"; exit 1; }
line=$(ZD_LISTBENCH_ROUNDS=$rounds timeout 900 "$build/bench/bench_scripting_sectionlist" --nouserinteraction "$tmp/f.zddict" \
  2>"$tmp/err" | grep '^LIST-MS:')
[ -n "$line" ] || { echo "the run failed:"; tail -20 "$tmp/err"; exit 1; }
read -r _ lua cpp rows first floor <<<"$line"
printf '100,000 GetLemmaListEntry over %d rows: Lua %.3f ms, C++ %.3f ms\n' "$rows" "$lua" "$cpp"
awk -v a="$lua" -v b="$cpp" 'BEGIN { r = 0; if (b > 0) r = a / b; printf "ratio Lua / C++: %.2f (goal: at most 5)\n", r }'
awk -v a="$first" -v b="$cpp" 'BEGIN { r = 0; if (b > 0) r = a / b; printf "first round (a value made for every row): Lua %.3f ms, ratio %.2f\n", a, r }'
awk -v a="$floor" -v b="$cpp" -v c="$lua" 'BEGIN { r = 0; q = 0; if (b > 0) r = a / b; if (a > 0) q = c / a
  printf "floor (a bare C function, no binding): %.3f ms, ratio to C++ %.2f; the binding / the floor %.2f\n", a, r, q }'
