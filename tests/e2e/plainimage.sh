#!/usr/bin/env bash
# Without the X server's shared memory the canvas lives in GDK's image for
# the window: the start and typing show what quillarc-play draws, as with
# the shared-memory pixmap.
E2E_XVFB_ARGS="-extension MIT-SHM"
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
[ "$CANVAS_W" = 1280 ] || e2e_fail "the window did not maximise (canvas ${CANVAS_W}x$CANVAS_H)"
grep "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err" | grep -q "shared pixmap" &&
    e2e_fail "a shared-memory pixmap without the shared-memory extension"
e2e_check start

# The input line starts in Wubi mode: the right Shift key makes it English.
e2e_key ShiftR
e2e_type 'plain image'
e2e_key Enter
e2e_check typed

e2e_pass
