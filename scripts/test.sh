#!/usr/bin/env bash
# Sets everything up and runs every test: unit and integration tests, and
# the end-to-end tests of the real window (they start their own Xvfb); then
# the sanitizer builds and a short run of every fuzz target
# (docs/RELIABILITY.md). Each stage says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
stage() {
    local start=$SECONDS
    "$@"
    echo "stage '$*': $((SECONDS - start)) s"
}
stage scripts/setup.sh test build
stage scripts/check-font.sh
stage bash -c 'cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600'
stage scripts/package-test.sh
stage scripts/sanitize.sh address
stage scripts/sanitize.sh thread
stage scripts/fuzz.sh 30
