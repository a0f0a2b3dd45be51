#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for SECONDS
# (default 30), two at a time, from its committed seeds (fuzz/corpus/NAME)
# and dictionary (fuzz/NAME.dict, where there is one).
# Usage: scripts/fuzz.sh [SECONDS] [NAME...]
# Environment: FUZZ_OUT (default build-fuzz/runs) keeps each run's corpus,
# log and findings; FUZZ_PARALLEL (default 2) targets run at once;
# FUZZ_NICE (default 0) their niceness.
# A finding (crash-*, leak-*, timeout-*, oom-* in FUZZ_OUT/NAME) fails the
# script; reproduce it with build-fuzz/fuzz/fuzz_NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh checks
seconds=${1:-30}
shift || true
out=${FUZZ_OUT:-build-fuzz/runs}
mkdir -p "$out"
# Absolute paths: a target works in a folder of its own (it chdirs there),
# and libFuzzer reads the seeds and writes findings after that.
out=$(cd "$out" && pwd)
root=$(pwd)
parallel=${FUZZ_PARALLEL:-2}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DQUILLARC_FUZZ=ON -DQUILLARC_SANITIZE=address,undefined \
    -DQUILLARC_TESTS=OFF -DQUILLARC_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers -j"$(nproc)"

names=("$@")
if [ ${#names[@]} = 0 ]; then
    for src in fuzz/*_fuzz.cpp; do
        n=$(basename "$src" _fuzz.cpp)
        names+=("$n")
    done
fi

symbolizer=$(command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; its log in $out/NAME/log.txt.
runone() {
    local name=$1 dir=$out/$1
    mkdir -p "$dir/corpus"
    local args=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1
                -artifact_prefix="$dir/")
    [ -f "fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
    local seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
    nice -n "${FUZZ_NICE:-0}" "$root/build-fuzz/fuzz/fuzz_$name" "${args[@]}" "$dir/corpus" "${seeds[@]}" >"$dir/log.txt" 2>&1
}

pids=()
failed=0
for name in "${names[@]}"; do
    [ -x "build-fuzz/fuzz/fuzz_$name" ] || { echo "no fuzz target $name" >&2; exit 2; }
    runone "$name" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$parallel" ]; then
        wait "${pids[0]}" || true
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do wait "$p" || true; done

# What each run did, and its findings.
for name in "${names[@]}"; do
    dir=$out/$name
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$dir/log.txt" | tail -n 1 | grep -o '[0-9]*' || true)
    found=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
            -o -name 'oom-*' \) | sort)
    printf '%-10s %10s executions  coverage %6s  corpus %5s files\n' \
        "$name" "${runs:-?}" "${cov:-?}" "$(ls "$dir/corpus" | wc -l)"
    if [ -n "$found" ] || [ -z "$runs" ]; then
        failed=1
        echo "  FINDING in $name:" >&2
        for f in $found; do echo "    $f  (reproduce: build-fuzz/fuzz/fuzz_$name $f)" >&2; done
        grep -m 5 -E 'ERROR|SUMMARY|check failed|runtime error' "$dir/log.txt" | sed 's/^/    /' >&2 || true
    fi
done
exit $failed
