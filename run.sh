#!/usr/bin/env bash
# Installs what is missing, builds, and opens the editor on the sample dictionary. Without a
# display it runs the editor on a virtual one and saves a screenshot to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target zedra

args=()
sample=build/bin/Data/samples/sample.zddict
[ -f "$sample" ] && args+=("$sample")

if [ -n "${DISPLAY:-}" ]; then
  exec build/bin/zedra "${args[@]}"
fi
scripts/window-shot build/screenshot.png Zedra build/bin/zedra --nouserinteraction "${args[@]}"
echo "Screenshot of the editor's main window: $(pwd)/build/screenshot.png"
