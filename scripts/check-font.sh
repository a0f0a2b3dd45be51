#!/bin/sh
# Fails when font/fontdata.cpp, font/fontdataext.cpp or font/brushdata.cpp is
# not what the generators make from their pinned sources: installs those
# sources (see regen-font.sh), rebuilds the tables in memory, compares them
# with the committed files without writing them, and prints the coverage
# figures.
# usage: scripts/check-font.sh
set -eu
cd "$(dirname "$0")/.."
exec scripts/regen-font.sh --check
