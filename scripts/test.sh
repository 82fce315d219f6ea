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

# The coverage-guided fuzzers of the file readers, each for a fixed short time, when clang and
# its fuzzer runtime are installed (only their targets are built, with the address checks).
if command -v clang++ >/dev/null &&
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    fuzz_build=${MERVANTA_FUZZ_BUILD:-build/fuzz}
    CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1 -DMERVANTA_LIBFUZZER=ON \
        -Dfuzz_seconds=${MERVANTA_FUZZ_SECONDS:-10} >/dev/null
    cmake --build "$fuzz_build" -j "$jobs" --target fuzz_tree_file fuzz_navigation_config \
        fuzz_bill_of_materials fuzz_saved_query fuzz_gbk_lines fuzz_sql_functions
    ctest --test-dir "$fuzz_build" --output-on-failure -j "$jobs" --timeout 120 -L libfuzzer
fi
