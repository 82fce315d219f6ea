#!/usr/bin/env bash
# Installs what is missing, builds everything (Debug, warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

# The PostgreSQL server for the tests labelled "pg", when the script for it exists.
if [ -f scripts/pg-test-server.sh ]; then
    source scripts/pg-test-server.sh
fi

build=${MERVANTA_TEST_BUILD:-build/test}
jobs=$(nproc)
# No debug information: it only slows the build of a test run down.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
