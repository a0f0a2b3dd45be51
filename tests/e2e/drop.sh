#!/usr/bin/env bash
# A file dragged from another program (an XDND source) and dropped on the
# window opens as 读入 opens it; with a changed text the question comes
# first, and Escape on it keeps the text.
. "$(dirname "$0")/lib.sh" "$1"
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null || {
    echo "SKIP: python3-gi with GTK 3 (Debian python3-gi, gir1.2-gtk-3.0) is not installed"
    exit 0
}

DROPPED=$E2E_DIR/dropped.txt
printf 'dropped\r\nfile' >"$DROPPED"
e2e_start 1280 800


# Drags from the source window to the editor and drops.
drag() {
    local src geom x y
    src=$(xdotool search --name '^dragsource$' | head -n 1)
    xdotool windowactivate --sync "$src" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$src")"
    x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2))
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    # In steps, as a hand moves: the source starts the drag after a few
    # pixels, and the target answers the motion over it before the drop.
    local i tx=$((CANVAS_X + 900)) ty=$((CANVAS_Y + 500))
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((x + (tx - x) * i / 10)) $((y + (ty - y) * i / 10))
        sleep 0.1
    done
    xdotool mousemove $((tx + 5)) $((ty + 5))
    sleep 0.3
    xdotool mouseup 1
    E2E_POINTER=""
}

# A changed text: the question comes first, and Escape keeps the text.
e2e_key ShiftR   # English
e2e_click 75 $(($(e2e_const inputtop) + 25))   # half width
e2e_type 'mine'
/usr/bin/python3 "$E2E_SOURCE/tests/e2e/dragsource.py" "$DROPPED" >"$E2E_DIR/drag.out" 2>&1 &
E2E_PIDS+=($!)
e2e_until 100 xdotool search --name '^dragsource$' || e2e_fail "the drag source did not start"
sleep 0.5
drag
e2e_answer 保存当前的内容吗？ Escape
[ "$(e2e_heldtext)" = "mine" ] || e2e_fail "the text changed after the question was dismissed"

# Answered No: the dropped file opens.
drag
e2e_answer 保存当前的内容吗？ alt+n
e2e_settle 0.5
got=$(e2e_heldtext)
[ "$got" = $'dropped\nfile' ] || [ "$got" = $'dropped\r\nfile' ] || e2e_fail "the editor holds '$got', not the dropped file"
e2e_pass
