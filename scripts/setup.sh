#!/usr/bin/env bash
# Installs the Debian packages quillarc needs (what is missing only) and
# builds it. Usage: scripts/setup.sh [run|test|bench|package|checks] [BUILD_DIR]
# ("checks" installs what the sanitizer and fuzz builds need, clang and its
# runtimes, and builds nothing: scripts/sanitize.sh and scripts/fuzz.sh do;
# "package" installs what building and checking the Debian package needs and
# builds nothing: scripts/package.sh builds it with dpkg-buildpackage.)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-run}
build=${2:-build}

packages=(build-essential cmake pkg-config libgtk-3-dev libxext-dev libpng-dev libgif-dev libwebp-dev liblz4-dev
          libfreetype-dev libopenh264-dev libvpx-dev
          libimepinyin-dev libimecore-dev libfcitx5utils-dev libboost-dev libime-data libime-data-language-model)
case $what in
    test) packages+=(clang-format libgtest-dev libbenchmark-dev xvfb xauth openbox x11-utils xdotool wmctrl
                     xclip imagemagick fonts-wqy-microhei ffmpeg fcitx5 fcitx5-chinese-addons
                     fcitx5-frontend-gtk3 dbus-daemon dbus-x11 python3-gi gir1.2-gtk-3.0 libxtst-dev
                     wmctrl gedit python3-pyatspi at-spi2-core gir1.2-atspi-2.0) ;;
    bench) packages+=(libgtest-dev libbenchmark-dev libcairo2-dev libpango1.0-dev fonts-arphic-ukai python3
                      fonts-wqy-microhei xvfb xauth openbox x11-utils xdotool linux-perf
                      libimepinyin-dev libimecore-dev libfcitx5utils-dev libboost-dev
                      libime-data libime-data-language-model libxtst-dev wmctrl gedit dbus-daemon) ;;
    run) packages+=(xvfb xauth openbox x11-utils imagemagick fonts-wqy-microhei) ;;
    package)
             packages+=(dpkg-dev debhelper libx11-dev file lintian desktop-file-utils appstream man-db
                        binutils xvfb xauth openbox x11-utils xdotool wmctrl imagemagick) ;;
    checks) packages+=(libgtest-dev libbenchmark-dev xvfb xauth x11-utils
                       clang libclang-rt-14-dev llvm-14) ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$what" != checks ] && [ "$what" != package ] || exit 0

type=RelWithDebInfo
bench=OFF
tests=ON
case $what in
    run) type=Release tests=OFF ;;
    bench) type=Release bench=ON ;;
    test) bench=ON ;;
esac
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=$type -DQUILLARC_BENCH=$bench -DQUILLARC_TESTS=$tests >/dev/null
cmake --build "$build" -j"$(nproc)"
