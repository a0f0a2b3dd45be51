#!/usr/bin/env bash
# Checks that includes run one way through the layers
#   canvas <- font <- views <- editor, ime, fly <- app
# (no folder includes a folder above it or beside it), the way plain tools
# see it. The build enforces the same; this check needs no compiler.
# Usage: scripts/checklayers.sh; prints each wrong-way include, fails on any.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A above=(
    [canvas]="font views editor ime fly app"
    [font]="views editor ime fly app"
    [views]="editor ime fly app"
    [editor]="ime fly app"
    [ime]="editor fly app"
    [fly]="editor ime app"
)
bad=0
for folder in canvas font views editor ime fly; do
    for other in ${above[$folder]}; do
        if grep -rn "#include \"$other/" "$folder"; then bad=1; fi
    done
done
if [ "$bad" -ne 0 ]; then
    echo "checklayers: includes above run the wrong way" >&2
    exit 1
fi
echo "checklayers: every include runs one way"
