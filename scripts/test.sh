#!/usr/bin/env bash
# Installs what is missing, builds everything (Debug, warnings are errors) and runs every test:
# the tests on both engines against a throw-away PostgreSQL server, then the seven fuzzers of the
# file readers. Any test that cannot run fails the command; none is skipped for want of a server
# or of clang.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

# The server of the tests labelled "pg"; the script also sets every connection variable for it
# and clears MERVANTA_SKIP_PG, so that the shell this runs in cannot turn those tests into skips.
source scripts/pg-test-server.sh

# Paths inside the checkout are hashed relative to it, so that a clone in another folder finds the
# compiler cache that an earlier build filled.
export CCACHE_BASEDIR="$PWD"

build=${MERVANTA_TEST_BUILD:-build/test}
jobs=$(nproc)
# No debug information: it only slows the build of a test run down.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 --no-tests=error

# The coverage-guided fuzzers of the file readers, each for a fixed short time (only their
# targets are built, with clang and the address checks).
fuzzers=(tree_file navigation_config bill_of_materials saved_query gbk_lines sql_functions
    jet_translation)
fuzz_seconds=${MERVANTA_FUZZ_SECONDS:-10}
if ! command -v clang++ >/dev/null; then
    echo "test: clang++ is missing, the fuzzers cannot be built (scripts/deps.sh installs it)" >&2
    exit 1
fi
fuzz_build=${MERVANTA_FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1 -DMERVANTA_LIBFUZZER=ON \
    -Dfuzz_seconds="$fuzz_seconds" >/dev/null
cmake --build "$fuzz_build" -j "$jobs" --target "${fuzzers[@]/#/fuzz_}"
ctest --test-dir "$fuzz_build" --output-on-failure -j "$jobs" --timeout 120 -L libfuzzer \
    --no-tests=error

# One line for the fuzzers: how many ran, and how many inputs each tried (libFuzzer's last line,
# "Done N runs in S second(s)", in the log of the run).
runs=$(awk '/^[0-9]+\/[0-9]+ Test: libfuzzer_/ { name = substr($3, 11) }
            /^Done [0-9]+ runs in / { printf " %s %s", name, $2; ran++ }
            END { printf "|%d", ran }' "$fuzz_build/Testing/Temporary/LastTest.log")
ran=${runs##*|}
if [ "$ran" -ne ${#fuzzers[@]} ]; then
    echo "test: $ran of the ${#fuzzers[@]} fuzzers reported their runs" >&2
    exit 1
fi
echo "fuzzers: all $ran ran ${fuzz_seconds} s each without a finding; inputs tried:${runs%|*}"
