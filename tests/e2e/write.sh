#!/usr/bin/env bash
# 写字 in the real window: a file holding 永 is opened, F4 writes it in
# stroke order (stroke style 1 of the start state, the default pace: a
# pause of 1 s, then five strokes of 0.5 s with 0.125 s between them, a
# hold of 3 s). Captures taken while it writes must each lie between the
# pictures of two consecutive strokes complete (quillarc-export --write
# draws those at the same program times), in order; the written character
# is the exporter's last picture exactly, and the picture from before comes
# back after the hold.
. "$(dirname "$0")/lib.sh" "$1"

printf '\xe6\xb0\xb8' >"$E2E_WORK/yong.txt"
E2E_ARGS=$E2E_WORK/yong.txt
e2e_start 1280 800
e2e_until 100 xdotool search --name 'yong.txt' || e2e_fail "yong.txt was not opened"
e2e_capture "$E2E_DIR/before.png"

# The pictures with strokes 0 .. k - 1 complete, k = 0 .. 5: at the program
# time each stroke ends, taken at the frame drawn then (one every 20 ms).
for k in 0 1 2 3 4 5; do
    if [ "$k" = 0 ]; then ms=1000; else ms=$((1000 + 625 * (k - 1) + 500)); fi
    ms=$(((ms + 19) / 20 * 20))
    s=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
    "$E2E_BUILD/quillarc-export" --write -f 1 -s "${CANVAS_W}x${CANVAS_H}" --from "$s" --to "$s" -q \
        '永' "$E2E_DIR/stroke$k.png" || e2e_fail "quillarc-export --write failed"
    mv "$E2E_DIR/stroke$k-0000.png" "$E2E_DIR/done$k.png"
done
# Only the character's box is compared: the ink of the written character,
# and a margin.
box=$(convert "$E2E_DIR/done5.png" -colorspace Gray -threshold 50% -negate -bordercolor black \
    -border 8 -trim -format '%wx%h+%X+%Y' info:)
inkof() { convert "$1" -crop "$box" +repage -colorspace Gray -threshold 50% "$2"; }
for k in 0 1 2 3 4 5; do inkof "$E2E_DIR/done$k.png" "$E2E_DIR/done$k.ink.png"; done

shot() {
    local s=$E2E_SCALE
    import -window root -crop "$((CANVAS_W * s))x$((CANVAS_H * s))+$((CANVAS_X * s))+$((CANVAS_Y * s))" \
        +repage -type TrueColor "png24:$1" || e2e_fail "capture failed"
}

start=$(date +%s%N)
e2e_key F4
n=0
while [ $((($(date +%s%N) - start) / 1000000)) -lt 4600 ]; do
    shot "$E2E_DIR/w$n.png"
    n=$((n + 1))
done
# Into the hold (the strokes end 4 s after the key, later by the frames'
# drawing time).
now=$((($(date +%s%N) - start) / 1000000))
[ "$now" -ge 5600 ] || sleep "$(printf '%d.%03d' $(((5600 - now) / 1000)) $(((5600 - now) % 1000)))"
e2e_capture "$E2E_DIR/hold.png"
e2e_same "$E2E_DIR/hold.png" "$E2E_DIR/done5.png"

# Whether the ink of $1 lies within the ink of $2 (black pixels of
# thresholded pictures).
within() {
    [ "$(convert "$1" "$2" -compose Lighten -composite "$1" -compose Difference -composite \
        -format '%[fx:maxima]' info:)" = 0 ]
}

last=0 partial=0 levels=" "
for ((i = 0; i < n; i++)); do
    ink=$E2E_DIR/w$i.ink.png
    inkof "$E2E_DIR/w$i.png" "$ink"
    # The strokes complete in this capture (at least those of the one before).
    level=$last
    while [ "$level" -lt 5 ] && within "$E2E_DIR/done$((level + 1)).ink.png" "$ink"; do
        level=$((level + 1))
    done
    [ "$level" = 0 ] || within "$E2E_DIR/done$level.ink.png" "$ink" ||
        e2e_fail "capture $i has lost ink of the strokes complete before it ($last)"
    if [ "$level" -lt 5 ]; then
        within "$ink" "$E2E_DIR/done$((level + 1)).ink.png" ||
            e2e_fail "capture $i shows ink of a stroke after stroke $((level + 1)) (strokes complete: $level)"
        within "$ink" "$E2E_DIR/done$level.ink.png" || partial=$((partial + 1))
    fi
    case $levels in *" $level "*) ;; *) levels="$levels$level " ;; esac
    last=$level
done
[ "$partial" -ge 2 ] || e2e_fail "no stroke was seen half written ($n captures, strokes complete:$levels)"
[ "$(echo $levels | wc -w)" -ge 4 ] || e2e_fail "the strokes came in too few steps:$levels ($n captures)"

# After the hold the picture from before comes back.
sleep 2.5
e2e_capture "$E2E_DIR/after.png"
e2e_same "$E2E_DIR/after.png" "$E2E_DIR/before.png"
kill -0 "$E2E_APP" || e2e_fail "the program died while it wrote"
echo "$n captures, $partial with a stroke half written, strokes complete:$levels"
e2e_pass
