#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (window tests on a
# virtual display). With --sanitizers: builds the window-free libraries and their tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs those tests. With --tsan:
# builds the stress tester's window-free tests (the worker-thread exercises) with ThreadSanitizer
# in build-tsan and runs them.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

jobs=$(nproc)
if [ "${1:-}" = "--sanitizers" ]; then
  cmake -S . -B build-asan -G Ninja -DZD_LOGIC_ONLY=ON -DZD_SANITIZE=ON -DZD_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-asan -j "$jobs"
  cd build-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$PWD/../tests/lsan-odbc.supp \
    ctest --output-on-failure -L logic -j "$jobs"
  exit 0
fi

if [ "${1:-}" = "--tsan" ]; then
  cmake -S . -B build-tsan -G Ninja -DZD_LOGIC_ONLY=ON -DZD_TSAN=ON -DZD_BUILD_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-tsan -j "$jobs" --target test_shared_stresstest
  cd build-tsan
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -L logic -R '^Stress' -j "$jobs"
  exit 0
fi

cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
cd build
# Window checks run side by side on one virtual display, and every web view adds its own
# clients to it: room for more than the default number of clients. Checks that need a display of
# their own start one the same way, which never takes a number another run holds.
../scripts/with-xvfb -s "-screen 0 1280x1024x24 -maxclients 512" ctest --output-on-failure -j "$jobs"
