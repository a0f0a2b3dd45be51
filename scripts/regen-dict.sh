#!/bin/sh
# Regenerate ime/dictdata.cpp and ime/phrasedata.cpp from the RIME dictionaries that Debian ships.
# Installs the three source packages when they are missing (needs root for
# apt-get), then runs the generator. The output depends only on the package
# versions, which the generated file names in its first line.
#
#   scripts/regen-dict.sh            write ime/dictdata.cpp
#   scripts/regen-dict.sh --check    compare it with the sources and print figures
set -eu
cd "$(dirname "$0")/.."

packages="rime-data-pinyin-simp rime-data-luna-pinyin rime-data-wubi rime-essay"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    apt-get update
    apt-get install -y --no-install-recommends $missing
fi

/usr/bin/python3 tools/dictgen/dictgen.py "$@"
# The phrase tables: --check is passed on; --datadir and --out are the
# character tables' (run tools/dictgen/phrasegen.py itself for its own).
check=""
for a in "$@"; do [ "$a" = --check ] && check=--check; done
exec /usr/bin/python3 tools/dictgen/phrasegen.py $check
