#!/usr/bin/env bash
# Fails, naming what is there, unless the folder $1 is missing or empty:
# the tests' home, which no test may write into.
set -euo pipefail
home=${1:?usage: leftempty.sh FOLDER}
[ -d "$home" ] || exit 0
left=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
    echo "written into the tests' home $home:" >&2
    echo "$left" | sed 's/^\.\//  /' >&2
    exit 1
fi
