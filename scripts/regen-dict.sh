#!/bin/sh
# Regenerate ime/dictdata.cpp from the RIME dictionaries that Debian ships.
# Installs the three source packages when they are missing (needs root for
# apt-get), then runs the generator. The output depends only on the package
# versions, which the generated file names in its first line.
#
#   scripts/regen-dict.sh            write ime/dictdata.cpp
#   scripts/regen-dict.sh --check    compare it with the sources and print figures
set -eu
cd "$(dirname "$0")/.."

packages="rime-data-pinyin-simp rime-data-luna-pinyin rime-data-wubi"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    apt-get update
    apt-get install -y --no-install-recommends $missing
fi

exec /usr/bin/python3 tools/dictgen/dictgen.py "$@"
