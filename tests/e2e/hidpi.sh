#!/usr/bin/env bash
# Under a scale factor of 2 every canvas pixel is shown as a 2x2 block of
# the same colour, never smoothed: the strokes keep their pure black, and
# the screen halved is what quillarc-play draws.
export GDK_SCALE=2 GDK_DPI_SCALE=1
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 3840 2160
[ "$CANVAS_W" = 1920 ] || e2e_fail "canvas $CANVAS_W wide, not the screen's 3840 / 2"
e2e_key ShiftR   # English
e2e_type 'Sharp strokes 2x'
e2e_capture "$E2E_DIR/real2x.png"
black=$(convert "$E2E_DIR/real2x.png" -fill white +opaque black -fill black -opaque black \
    -format '%[fx:int(w*h*(1-mean)+0.5)]' info:)
[ "$black" -gt 1000 ] || e2e_fail "only $black pure black pixels on the screen"
# Each 2x2 block is one colour: halving by picking pixels loses nothing.
convert "$E2E_DIR/real2x.png" -sample 50% "$E2E_DIR/real.png"
convert "$E2E_DIR/real.png" -sample 200% "$E2E_DIR/again2x.png"
e2e_same "$E2E_DIR/real2x.png" "$E2E_DIR/again2x.png"
e2e_play "$E2E_DIR/play.png"
e2e_same "$E2E_DIR/real.png" "$E2E_DIR/play.png"
e2e_pass
