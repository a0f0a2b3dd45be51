#!/usr/bin/env bash
# A flight in the real window: "飞字" flies the default line through all its
# phases and puts the picture back. Captures taken in the middle of the
# pauses (the text as glyphs, the outlines laid out at frame 0, the text
# arrived at frame 999, the picture restored) equal what quillarc-play shows
# at the same moments of program time.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
# Over 飞字 first, so that the click itself starts the flight at once.
fly=$(($(e2e_const evfly) - $(e2e_const evbutton)))
a=$((CANVAS_W / 72))
e2e_move $((6 * a * fly + 5 * a / 2)) $((($(e2e_const buttontop) + $(e2e_const buttonbottom)) / 2))
start=$(date +%s%N)
e2e_button evfly

# Program time the player has been told to let pass so far, ms. e2e_play
# adds 200 ms before its shot, and e2e_capture waits 400 ms before its
# capture.
played=0
at() {
    local ms=$1 now
    now=$((($(date +%s%N) - start) / 1000000))
    [ "$now" -lt $((ms - 400)) ] || e2e_fail "too late for the capture at $ms ms (now $now ms)"
    sleep "$(printf '%d.%03d' $(((ms - 400 - now) / 1000)) $(((ms - 400 - now) % 1000)))"
    e2e_record "wait $((ms - 200 - played))"
    played=$((ms - 200))
}

# Phases after the click, program time (real time runs a little longer: the
# 2 x 1000 frames take their drawing time on top of their 10 ms pauses).
at 2500       # the text as glyphs, 0 .. 5 s
e2e_check text
at 7500       # the outlines laid out at frame 0, 5 .. 10 s
e2e_check laidout
at 25500      # arrived at frame 999, 20 .. 30 s (+ drawing time)
e2e_check arrived
at 56000      # restored, after 45 s (+ drawing time)
e2e_check restored
kill -0 "$E2E_APP" || e2e_fail "the program died during the flight"
e2e_pass
