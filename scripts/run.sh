#!/usr/bin/env bash
# Sets everything up and starts quillarc. Without a desktop (no DISPLAY) it
# starts a virtual one (Xvfb with openbox) and writes what the screen shows
# to quillarc-screen.png after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run build-release

if [ -n "${DISPLAY:-}" ]; then
    exec build-release/quillarc
fi

n=99
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
build-release/quillarc &
app=$!
sleep 3
if command -v import >/dev/null; then
    import -window root quillarc-screen.png && echo "the screen is in quillarc-screen.png"
fi
echo "quillarc runs on the virtual display $DISPLAY (stop it with Ctrl+C)"
wait $app
