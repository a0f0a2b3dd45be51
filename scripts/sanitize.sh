#!/usr/bin/env bash
# The tree built with clang under the sanitizers, warnings as errors, and
# its tests run there. Usage: scripts/sanitize.sh [address|thread|all]
#   address  AddressSanitizer + UndefinedBehaviorSanitizer (leaks on), in
#            build-asan: the whole unit and integration suite
#   thread   ThreadSanitizer, in build-tsan: every program runs, then the
#            whole unit and integration suite (nearly every test starts the
#            program's threads) with the real-thread stress test
# A finding fails the test that shows it, and so the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh checks
which=${1:-all}
jobs=$(nproc)
root=$(pwd)

configure() {  # BUILD_DIR SANITIZERS
    CC=clang CXX=clang++ cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DQUILLARC_SANITIZE="$2" -DQUILLARC_WERROR=ON -DQUILLARC_TESTS=ON -DQUILLARC_BENCH=ON >/dev/null
    cmake --build "$1" -j"$jobs"
}

symbolizer=$(command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH=$symbolizer TSAN_SYMBOLIZER_PATH=$symbolizer

if [ "$which" = address ] || [ "$which" = all ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    configure build-asan address,undefined
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-asan && ctest -LE e2e -j"$jobs" --output-on-failure --timeout 900)
    unset ASAN_OPTIONS UBSAN_OPTIONS
fi

if [ "$which" = thread ] || [ "$which" = all ]; then
    echo "== ThreadSanitizer"
    configure build-tsan thread
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
    # Every program starts and does its work: the player through a flight,
    # the font tool, each benchmark for one short round, and the desktop
    # program under Xvfb until it shows its window.
    work=$(mktemp -d /tmp/quillarc-tsan.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    printf 'size 640 400\ntype 飞\nclick 400 95\nwait 60000\nstatus\n' >"$work/session.txt"
    (cd "$work" && "$root/build-tsan/quillarc-play" session.txt >/dev/null)
    build-tsan/quillarc-font --help >/dev/null 2>&1 || [ $? -le 2 ]
    for b in build-tsan/*_bench; do
        # One round of its first benchmark of no fixed length (whole flights
        # and program starts take minutes here); the list at least.
        first=$("$b" --benchmark_list_tests | grep -v -m 1 'iterations:' || true)
        [ -z "$first" ] || "$b" --benchmark_min_time=0 --benchmark_filter="^$first\$" >/dev/null
    done
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 20 display <"$work/display"
    # The program's settings, recovery and learnt words go to the run's own
    # folder, never the home of whoever runs this.
    (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" DISPLAY=:$display \
        QUILLARC_TRACE=1 exec "$root/build-tsan/quillarc") \
        >"$work/app.out" 2>"$work/app.err" &
    app=$!
    for _ in $(seq 100); do
        grep -q "quillarc: canvas" "$work/app.err" && break
        kill -0 $app 2>/dev/null || break
        sleep 0.1
    done
    sleep 1
    started=0
    grep -q "quillarc: canvas" "$work/app.err" && kill -0 $app 2>/dev/null && started=1
    kill $app 2>/dev/null || true
    wait $app 2>/dev/null || true
    kill $xvfb 2>/dev/null || true
    if [ $started = 0 ] || grep -q "ThreadSanitizer" "$work/app.err"; then
        cat "$work/app.err" >&2
        echo "the desktop program did not run clean under ThreadSanitizer" >&2
        exit 1
    fi
    (cd build-tsan && ctest -LE e2e -j"$jobs" --output-on-failure --timeout 900)
fi
