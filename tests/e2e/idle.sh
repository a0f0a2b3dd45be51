#!/usr/bin/env bash
# Left alone, the program puts its canvas away and gives the memory back;
# a window laid over it and taken away again, and the next keys, bring the
# picture back: the window shows what quillarc-play draws throughout.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
[ "$CANVAS_W" = 1280 ] || e2e_fail "the window did not maximise (canvas ${CANVAS_W}x$CANVAS_H)"

# Shared memory resident in the program, in kB.
shmem() { awk "/^RssShmem:/ {print \$2}" "/proc/$E2E_APP/status"; }
wakes() { grep -c "$(e2e_trace tracewoke)" "$E2E_DIR/app.err" || true; }
# Waits until the program has parked its canvas $1 times.
parked() {
    e2e_until 150 bash -c "[ \$(grep -c '$(e2e_trace traceparked)' '$E2E_DIR/app.err') -ge $1 ]" ||
        e2e_fail "the canvas was not parked when idle (time $1)"
}

e2e_key ShiftR
e2e_type 'resting text'
awake=$(shmem)
canvaskb=$((CANVAS_W * CANVAS_H * 4 / 1024))
[ "$awake" -ge "$canvaskb" ] || e2e_fail "only $awake kB shared memory resident with the canvas in use"
parked 1
# Left alone, it stays parked.
sleep 1
[ "$(wakes)" = 0 ] || e2e_fail "the canvas was brought back with nobody using it"
asleep=$(shmem)
[ "$asleep" -lt $((canvaskb / 4)) ] ||
    e2e_fail "$asleep kB shared memory resident while parked (canvas $canvaskb kB)"
# The screen keeps the picture meanwhile.
e2e_check parked

# Another window over the canvas and away again: the uncovered part is
# painted from the canvas, which has to come back first.
before=$(wakes)
xmessage -geometry 700x500+200+150 -center 'over the canvas' &
over=$!
E2E_PIDS+=($over)
e2e_until 50 xdotool search --name '^xmessage$' || e2e_fail "no window over the canvas"
sleep 0.5
kill "$over"
e2e_until 50 bash -c "! xdotool search --name '^xmessage\$'" || e2e_fail "the window over the canvas stays"
e2e_check exposed
[ "$(wakes)" -gt "$before" ] || e2e_fail "the canvas was not brought back for the uncovered window"

# Parked again, then typed into: the keys find the picture as it was.
parked 2
e2e_type ' and more'
e2e_key Enter
e2e_type 'after a pause'
[ "$(shmem)" -ge "$canvaskb" ] || e2e_fail "the canvas's memory did not come back"
e2e_check typed
e2e_pass
