#!/usr/bin/env bash
# Sets everything up and runs every test: unit and integration tests, and
# the end-to-end tests of the real window (they start their own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test build
scripts/check-font.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
../scripts/package-test.sh
