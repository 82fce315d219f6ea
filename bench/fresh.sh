#!/usr/bin/env bash
# Runs every benchmark of one executable in processes of its own: once for a single iteration
# (the first run in a fresh process, as a user meets it after starting the program) and once with
# three repetitions (their median); prints both, their ratio and the peak memory (counter
# peak_MB, where the benchmark keeps it).
#   bench/fresh.sh build-release/bench/masterdata/bench_masterdata [filter]
set -euo pipefail
exe=$1
filter=${2:-.}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%-44s %12s %12s %8s %8s\n' benchmark median_ms first_ms first/med peak_MB
for name in $("$exe" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null); do
    "$exe" --benchmark_filter="^${name}\$" --benchmark_min_time=0.000001 \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
    first=$(python3 - "$out" <<'PY'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("run_type") == "iteration"]
r = runs[0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
print(r["real_time"] * scale if r["iterations"] == 1 else float("nan"))
PY
)
    "$exe" --benchmark_filter="^${name}\$" --benchmark_repetitions=3 \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
    python3 - "$name" "$out" "$first" <<'PY'
import json, sys
runs = json.load(open(sys.argv[2]))["benchmarks"]
median = [r for r in runs if r.get("aggregate_name") == "median"][0]
its = [r for r in runs if r.get("run_type") == "iteration"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[median["time_unit"]]
med = median["real_time"] * scale
first = float(sys.argv[3])
peak = max((r.get("peak_MB", 0) for r in its), default=0)
print("%-44s %12.2f %12.2f %8.2f %8s" % (sys.argv[1], med, first, first / med,
      ("%.0f" % peak) if peak else "-"))
PY
done
