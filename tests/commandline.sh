#!/usr/bin/env bash
# The programs' command lines, without a display: --help on standard
# output with status 0, --version, usage errors on standard error with
# status 2, failures with status 1.
set -uo pipefail
build=$(cd "${1:?usage: commandline.sh BUILD_DIR}" && pwd)
dir=$(mktemp -d /tmp/quillarc-cli.XXXXXX)
trap 'rm -rf "$dir"' EXIT
export HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state
export XDG_CACHE_HOME=$dir/cache
unset DISPLAY WAYLAND_DISPLAY
version=$(sed -n 's/^project(quillarc VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
failed=0

# expect STATUS OUT|ERR|- PATTERN PROGRAM ARGS...: the status, and the
# pattern in standard output (OUT) or standard error (ERR), the other empty.
expect() {
    local status=$1 where=$2 pattern=$3 rc
    shift 3
    (cd "$dir" && "$build/$1" "${@:2}") >"$dir/out" 2>"$dir/err" </dev/null
    rc=$?
    local ok=1
    [ "$rc" = "$status" ] || ok=0
    case $where in
        OUT) grep -q -- "$pattern" "$dir/out" && [ ! -s "$dir/err" ] || ok=0 ;;
        ERR) grep -q -- "$pattern" "$dir/err" && [ ! -s "$dir/out" ] || ok=0 ;;
    esac
    if [ $ok = 0 ]; then
        echo "FAIL: $* gave status $rc (expected $status, '$pattern' on $where)" >&2
        sed 's/^/  out: /' "$dir/out" >&2
        sed 's/^/  err: /' "$dir/err" >&2
        failed=1
    fi
}

for p in quillarc quillarc-play quillarc-font quillarc-export; do
    [ -x "$build/$p" ] || continue
    expect 0 OUT "sage" $p --help
    expect 0 OUT "$p $version" $p --version
    expect 2 ERR "" $p --no-such-option
done
expect 2 ERR "at most one" quillarc a.txt b.txt
expect 1 ERR "display" quillarc a.txt
QUILLARC_APP_ID=1.bad expect 1 ERR "QUILLARC_APP_ID=\"1.bad\" is not an application ID" quillarc a.txt
expect 2 ERR "unknown option -x" quillarc-play -x
expect 1 ERR "cannot read" quillarc-play "$dir/missing.txt"
printf 'shot %s/no/such/folder/x.png\n' "$dir" >"$dir/shot.txt"
expect 1 ERR "cannot write" quillarc-play "$dir/shot.txt"
printf 'bogus\n' >"$dir/bad.txt"
expect 2 ERR "unknown command" quillarc-play "$dir/bad.txt"
[ $failed = 0 ] && echo "PASS: commandline"
exit $failed
