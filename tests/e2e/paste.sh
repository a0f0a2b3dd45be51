#!/usr/bin/env bash
# Ctrl+V with a slow clipboard owner: the window takes keys at once (typed
# before the answer, they go in first) and the paste lands at the cursor
# when the answer comes; an owner that answers only after the paste's wait
# gets nothing pasted, then or later.
. "$(dirname "$0")/lib.sh" "$1"

# owner MS TEXT: a clipboard owner answering after MS milliseconds.
owner() {
    [ -z "${OWNER:-}" ] || kill "$OWNER"
    "$E2E_BUILD/quillarc_slowclipboard" "$1" "$2" >"$E2E_DIR/owner-$1.out" 2>&1 &
    OWNER=$!
    E2E_PIDS+=($OWNER)
    e2e_until 50 grep -q ready "$E2E_DIR/owner-$1.out" || e2e_fail "the clipboard owner did not start"
}

e2e_start 1280 800
e2e_key ShiftR   # English: the letters go straight into the text
owner 1000 XY
xdotool type --delay 40 -- 'a'
xdotool key ctrl+v
xdotool type --delay 40 -- 'b'
sleep 2
owner 4000 ZW    # answers after the paste gave up
xdotool key ctrl+v
xdotool type --delay 40 -- 'c'
sleep 5
e2e_key S ctrl   # a new text: the save dialog
e2e_dialog "另存为" "$E2E_DIR/typed.txt"
[ "$(cat "$E2E_DIR/typed.txt")" = abXYc ] || e2e_fail "saved '$(cat "$E2E_DIR/typed.txt")', not abXYc"
e2e_pass
