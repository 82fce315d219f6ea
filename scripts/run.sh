#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program.
# Arguments are passed on (for example: scripts/run.sh --home /tmp/mervanta).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERVANTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mervanta
exec "$build/src/app/mervanta" "$@"
