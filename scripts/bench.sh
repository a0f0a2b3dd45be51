#!/usr/bin/env bash
# Runs every benchmark program of bench/ on a Release build and writes the
# results (scripts/benchsummary.py): docs/bench-results.json (every
# program's Google Benchmark JSON, one run), docs/bench-results.txt (the
# machine, then each workload with our figure, the peer's figure from the
# same program run, their ratio, the target and whether it is met) and the
# same rows as the table of docs/PERFORMANCE.md, between its markers
# <!-- figures:begin --> and <!-- figures:end -->.
# Installs what is missing and builds first (scripts/setup.sh bench).
# Usage: scripts/bench.sh [BUILD_DIR]        (default build-bench)
# QUILLARC_BENCH_FILTER=regex limits the benchmarks run in every program.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
scripts/setup.sh bench "$build"
export QUILLARC_BIN=$(cd "$build" && pwd)

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
filter=${QUILLARC_BENCH_FILTER:-.}
for program in "$build"/*_bench; do
    name=$(basename "$program")
    echo "== $name"
    "$program" --benchmark_filter="$filter" --benchmark_out="$results/$name.json" \
        --benchmark_out_format=json
done

mkdir -p docs
{
    echo "quillarc benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores," \
        "$(free -m | awk '/^Mem:/ {print $2}') MiB memory, load $(cut -d' ' -f1-3 /proc/loadavg)"
} > "$results/header"
python3 scripts/benchsummary.py "$results" "$results/header"
cat docs/bench-results.txt
