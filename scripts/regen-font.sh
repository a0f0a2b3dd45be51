#!/bin/sh
# Regenerates font/fontdata.cpp, the built-in stroke font, font/fontdataext.cpp,
# its further GBK hanzi, and font/brushdata.cpp, the brush outlines, from
# pinned sources:
#   npm    hanzi-writer-data 2.0.1 (tools/fontgen/package-lock.json)
#   Debian hershey-fonts-data, fonts-noto-cjk, python3-skimage, python3-pil,
#          python3-numpy (versions below)
# The output is byte-for-byte the same for the same package versions.
# usage: scripts/regen-font.sh [--check]
#   --check writes nothing: fails when a generated table differs from what the
#   sources make (scripts/check-font.sh, run by scripts/test.sh).
set -eu
cd "$(dirname "$0")/.."

PINS="hershey-fonts-data=0.1-1.1
fonts-noto-cjk=1:20220127+repack1-1
python3-skimage=0.19.3-8
python3-pil=9.4.0-1.1+deb12u1
python3-numpy=1:1.24.2-1+deb12u1"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
missing=""
for pin in $PINS; do
    pkg=${pin%%=*}
    want=${pin#*=}
    have=$(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null || true)
    [ "$have" = "$want" ] || missing="$missing $pin"
done
if [ -n "$missing" ]; then
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --allow-downgrades $missing
fi
if ! command -v npm >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q nodejs npm
fi

(cd tools/fontgen && npm ci --no-audit --no-fund)
/usr/bin/python3 tools/fontgen/fontgen.py "$@"
/usr/bin/python3 tools/brushgen/brushgen.py --data tools/fontgen/node_modules/hanzi-writer-data "$@"
