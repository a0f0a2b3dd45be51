#!/usr/bin/env bash
# Builds the Debian source and binary packages of quillarc from debian/ with
# dpkg-buildpackage (debhelper, CMake, the standard hardening flags): the
# sources of the working tree (what git would commit, ignored files left
# out) are copied to BUILD_DIR/quillarc-VERSION and built there, so the
# .dsc, the source tarball, the package, its .buildinfo and .changes land
# in BUILD_DIR. The version is the project's (CMakeLists.txt);
# debian/changelog must name the same one.
# Usage: scripts/package.sh [BUILD_DIR] (default build-package); prints the
# package's path last. DEB_BUILD_OPTIONS is passed on (parallel=N is the
# number of processors unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
scripts/setup.sh package

version=$(sed -n 's/^project(quillarc VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$changelog" ]; then
    echo "package.sh: CMakeLists.txt says $version, debian/changelog $changelog" >&2
    exit 1
fi

rm -rf "$build"
src="$build/quillarc-$version"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
options=${DEB_BUILD_OPTIONS:-}
[[ $options == *parallel=* ]] || options="$options parallel=$(nproc)"
(cd "$src" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc >../dpkg-buildpackage.log 2>&1) || {
    tail -n 40 "$build/dpkg-buildpackage.log" >&2
    echo "package.sh: dpkg-buildpackage failed, see $build/dpkg-buildpackage.log" >&2
    exit 1
}
ls "$build"/quillarc_"$version"_*.deb
