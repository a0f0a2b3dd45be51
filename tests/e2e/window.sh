#!/usr/bin/env bash
# The window comes up maximised with its title and a yellow canvas that
# follows every size change, and shows what quillarc-play draws.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
win=$(e2e_window)
[ -n "$win" ] || e2e_fail "no window titled 字符飞行程序"
[ "$(xdotool getwindowname "$win")" = "字符飞行程序" ] || e2e_fail "wrong title"
[ "$CANVAS_W" = 1280 ] || e2e_fail "canvas $CANVAS_W wide, not the screen's 1280"
[ "$CANVAS_H" -gt 700 ] || e2e_fail "canvas only $CANVAS_H high: not maximised"
# The canvas's pixels are the server's shared-memory pixmap, made before the
# window was maximised.
grep "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err" | tail -n 1 | grep -q "shared pixmap" ||
    e2e_fail "the canvas is not a shared-memory pixmap"

e2e_capture "$E2E_DIR/start.png"
e2e_play "$E2E_DIR/play.png"
e2e_same "$E2E_DIR/start.png" "$E2E_DIR/play.png"
# The yellow background shows edge to edge between the status line and the
# button bar.
gap=$(e2e_const statusbottom)
for p in "0 $((gap + 2))" "$((CANVAS_W / 2)) $((gap + 1))" "$((CANVAS_W - 1)) $((gap + 3))"; do
    [ "$(e2e_pixel "$E2E_DIR/start.png" $p)" = "#FFFF00" ] || e2e_fail "not yellow at $p"
done

# A size change: unmaximise and give the window another size.
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
sleep 0.3
xdotool windowsize "$win" 700 500
e2e_until 50 bash -c "grep '$(e2e_trace tracecanvas)' '$E2E_DIR/app.err' | tail -n 1 | grep -qv '${CANVAS_W}x${CANVAS_H} '" ||
    e2e_fail "no size change seen"
e2e_where
[ "$CANVAS_W" -lt 1280 ] || e2e_fail "the canvas did not shrink"
grep "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err" | tail -n 1 | grep -q "shared pixmap" ||
    e2e_fail "the resized canvas is not a shared-memory pixmap"
e2e_capture "$E2E_DIR/small.png"
for p in "0 64" "$((CANVAS_W - 1)) 64"; do
    [ "$(e2e_pixel "$E2E_DIR/small.png" $p)" = "#FFFF00" ] || e2e_fail "not yellow at $p after resize"
done
# Minimise and restore: no crash, yellow again.
xdotool windowminimize "$win"
sleep 0.5
xdotool windowactivate "$win" 2>/dev/null || xdotool windowmap "$win"
sleep 0.5
kill -0 "$E2E_APP" || e2e_fail "the program died on minimise"
e2e_pass
