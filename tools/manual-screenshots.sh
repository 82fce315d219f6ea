#!/usr/bin/env bash
# Retakes the manual's pictures (docs/manual/images/*.png) from the running program, offscreen.
# Run it after a pictured dialog changed, look at the pictures, then rebuild: the manual takes
# them in at the next build.
#   tools/manual-screenshots.sh [build folder]     (default build/test)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/test}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 >/dev/null
fi
cmake --build "$build" -j "${JOBS:-3}" --target manual_screenshots
QT_QPA_PLATFORM=offscreen "$build/tools/manual_screenshots" docs/manual/images
