#!/usr/bin/env bash
# Runs every benchmark of one executable in processes of its own: once for a single iteration
# (the first run in a fresh process, as a user meets it after starting the program) and once with
# three repetitions (their median); prints both in wall time, their ratio, the same in CPU time
# (on a loaded machine the wall time follows the load) and the peak memory (counter peak_MB,
# where the benchmark keeps it).
#   bench/fresh.sh build-release/bench/masterdata/bench_masterdata [filter]
set -euo pipefail
exe=$1
filter=${2:-.}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%-40s %10s %10s %6s %10s %10s %6s %8s\n' benchmark median_ms first_ms ratio \
    cpu_median cpu_first ratio peak_MB
for name in $("$exe" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null | grep "^BM_"); do
    "$exe" --benchmark_filter="^${name}\$" --benchmark_min_time=0.000001 \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
    first=$(python3 - "$out" <<'PY'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("run_type") == "iteration"]
r = runs[0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
ok = r["iterations"] == 1
print(r["real_time"] * scale if ok else float("nan"), r["cpu_time"] * scale if ok else float("nan"))
PY
)
    "$exe" --benchmark_filter="^${name}\$" --benchmark_repetitions=3 \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
    python3 - "$name" "$out" $first <<'PY'
import json, sys
runs = json.load(open(sys.argv[2]))["benchmarks"]
median = [r for r in runs if r.get("aggregate_name") == "median"][0]
its = [r for r in runs if r.get("run_type") == "iteration"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[median["time_unit"]]
med = median["real_time"] * scale
cpu = median["cpu_time"] * scale
first, cpuFirst = float(sys.argv[3]), float(sys.argv[4])
peak = max((r.get("peak_MB", 0) for r in its), default=0)
print("%-40s %10.2f %10.2f %6.2f %10.2f %10.2f %6.2f %8s" % (sys.argv[1], med, first,
      first / med, cpu, cpuFirst, cpuFirst / cpu, ("%.0f" % peak) if peak else "-"))
PY
done
