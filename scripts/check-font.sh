#!/bin/sh
# Fails when font/fontdata.cpp is not what the font generator makes from its
# pinned sources: installs those sources (see regen-font.sh), rebuilds the
# tables in memory, compares them with the committed file without writing
# it, and prints the coverage figures.
# usage: scripts/check-font.sh
set -eu
cd "$(dirname "$0")/.."
exec scripts/regen-font.sh --check
