#!/usr/bin/env bash
# Builds the Debian package of quillarc with CPack: a Release build without
# tests and benchmarks, then BUILD_DIR/quillarc_VERSION_ARCH.deb. Its
# dependencies are the runtime libraries the programs link, as
# dpkg-shlibdeps finds them. Usage: scripts/package.sh [BUILD_DIR]
# (default build-package); prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
scripts/setup.sh package "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quillarc_*.deb | tail -n 1
