#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (window tests on a
# virtual display). With --sanitizers: builds the window-free libraries and their tests with Clang's
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs those tests. With --tsan:
# builds the window-free tests that exercise worker threads (the stress tester's and the corpus
# engine's) with Clang's ThreadSanitizer in build-tsan and runs them. With --corpus-sanitizers:
# builds the corpus program's window-free test program (left out of the two builds above, which
# have no window code) with AddressSanitizer and UBSan in build-asan-corpus and runs its threaded
# counts (word lists, collocates and their recount) with leak checking.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

jobs=$(nproc)
# Runs ctest in the current build folder with the given arguments; the names of the tests that
# failed are printed once more after CTest's own report, and added to the file ZD_FAILED_TESTS
# names (the CI run lists them at its end, where a long log's tail still shows them).
run_ctest() {
  local log=Testing/Temporary/LastTestsFailed.log rc=0
  rm -f "$log"
  ctest "$@" || rc=$?
  if [ "$rc" -ne 0 ] && [ -s "$log" ]; then
    awk -v dir="$(basename "$PWD")" '{ sub(/^[0-9]+:/, "failed in " dir ": "); print }' "$log" |
      tee -a "${ZD_FAILED_TESTS:-/dev/null}"
    # The failure lines of each failed test's own output, for the same tail.
    local name
    for name in $(sed 's/^[0-9]*://' "$log"); do
      awk -v t="$name" '
        { line = $0 }
        !on && sub(/^[0-9]+\/[0-9]+ Test: /, "", line) && line == t { on = 1; next }
        on && /^<end of output>/ { exit }
        on && /Failure|FAIL|Expected|Which is|Value of|Actual|waited|error|Error|timed out/ { print "  " t ": " substr($0, 1, 300); if (++n >= 40) exit }
      ' Testing/Temporary/LastTest.log | tee -a "${ZD_FAILED_TESTS:-/dev/null}"
    done
  fi
  return "$rc"
}
if [ "${1:-}" = "--sanitizers" ]; then
  # Clang: it compiles this build in about half the time GCC takes, and the fuzz build (.ci/run)
  # compiles its libraries with the same flags, so it takes them from the compiler cache.
  cmake -S . -B build-asan -G Ninja -DZD_LOGIC_ONLY=ON -DZD_SANITIZE=ON -DZD_SHARED_LIBS=ON -DZD_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-asan -j "$jobs"
  cd build-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$PWD/../tests/lsan-odbc.supp \
    run_ctest --output-on-failure -L logic -j "$jobs"
  exit 0
fi

if [ "${1:-}" = "--corpus-sanitizers" ]; then
  # The corpus libraries are configured only with the window code on; only the test program is
  # built. A test per process: the few tests chosen take about 35 s on six cores, where the
  # program's slowest ones (n-grams, file statistics) take minutes under the sanitizer.
  cmake -S . -B build-asan-corpus -G Ninja -DZD_SANITIZE=ON -DZD_SHARED_LIBS=ON -DZD_BUILD_BENCH=OFF \
        -DZD_TESTS_BY_PROGRAM=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-asan-corpus -j "$jobs" --target test_corpus_views
  cd build-asan-corpus
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$PWD/../tests/lsan-odbc.supp \
    run_ctest --output-on-failure -L logic -j "$jobs" \
    -R '^(Wordlist|WordlistRows|Collocates|ResultsLayout)\.|^DebianCounts\.(TheWordList|TheRecount|ASearchDeleted|CollocatesOf)'
  exit 0
fi

if [ "${1:-}" = "--tsan" ]; then
  cmake -S . -B build-tsan -G Ninja -DZD_LOGIC_ONLY=ON -DZD_TSAN=ON -DZD_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-tsan -j "$jobs" --target test_shared_stresstest test_shared_corpus
  cd build-tsan
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest --output-on-failure -L logic \
    -R '^(Stress|CorpusThreads|TextReader|CorpusSearchTest|CorpusSortedResults|CorpusManagerTest)' -j "$jobs"
  exit 0
fi

t0=$SECONDS
# In CI the window-free tests run as a few processes per test program (as in the sanitizer step):
# a process per test costs about a tenth of a CPU second to start, over 2,800 tests. Elsewhere a
# test per test, so a single one can be run by name.
by_program=OFF
[ -n "${CI:-}" ] && by_program=ON
cmake -S . -B build -G Ninja -DZD_TESTS_BY_PROGRAM=$by_program
cmake --build build -j "$jobs"
t1=$SECONDS
cd build
# The window-free tests keep a core each. Window checks run afterwards, each on a virtual display
# of its own, as many at a time as half the cores on a large machine (with one per core, a print
# through the web engine and a clipboard read by xclip once ran past their bounds) and twice the
# cores, up to four, on a small one: a check keeps its cores busy about a third of its time, so on
# two cores four at a time finish the step sooner than two. ZD_GUI_JOBS overrides. They wait for
# conditions, never for a time, so a loaded machine makes them slower, not red; checks that share
# something that cannot be shared hold a CTest resource lock (tests/gui/CMakeLists.txt). Both
# groups run even when the first fails.
few=$(( 2 * jobs < 4 ? 2 * jobs : 4 ))
gui_jobs=${ZD_GUI_JOBS:-$(( jobs / 2 > few ? jobs / 2 : few ))}
rc=0
run_ctest --output-on-failure -LE gui -j "$jobs" || rc=1
t2=$SECONDS
run_ctest --output-on-failure -L gui -j "$gui_jobs" || rc=1
t3=$SECONDS
# The time per window check shows how the step grows with the number of checks.
checks=$(ctest -N -L gui | sed -n 's/^Total Tests: //p')
per_check=$(awk -v t=$((t3 - t2)) -v n="${checks:-0}" 'BEGIN { if (n > 0) printf("%.1f", t / n); else printf("-") }')
summary="build $((t1 - t0)) s, window-free tests $((t2 - t1)) s, window checks $((t3 - t2)) s (-j $gui_jobs, $checks checks, $per_check s each)"
echo "test.sh: $summary"
# The CI run prints the figures again at its end.
if [ -n "${ZD_STEP_FIGURES:-}" ]; then echo "test.sh: $summary" >>"$ZD_STEP_FIGURES"; fi
exit $rc
