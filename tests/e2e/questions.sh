#!/usr/bin/env bash
# Questions in the real window: Enter and Escape on the close guard's
# question (Ctrl+Q) and on 清空's (Ctrl+N) keep the text; the question of
# the file named on the command line comes over the window, once it is on
# the screen.
. "$(dirname "$0")/lib.sh" "$1"

# The windows of the program on the screen.
shown() { xdotool search --onlyvisible --pid "$E2E_APP" 2>/dev/null | wc -l; }
# Waits for a question (a second window) and answers it with a key.
answer() {
    e2e_until 50 bash -c "[ \$(xdotool search --onlyvisible --pid $E2E_APP 2>/dev/null | wc -l) -ge 2 ]" ||
        e2e_fail "no question after $1"
    sleep 0.3
    xdotool key "$2"
    sleep 0.5
    # Enter on the close guard may lead on to the save dialog: Escape it.
    while [ "$(shown)" -ge 2 ]; do
        xdotool key Escape
        sleep 0.5
    done
}

e2e_start 1280 800
e2e_key ShiftR   # English: the letters go straight into the text
e2e_type 'abc'
for key in Return Escape; do
    e2e_key Q ctrl
    answer "Ctrl+Q" $key
    kill -0 "$E2E_APP" || e2e_fail "$key on the close guard's question ended the program"
    e2e_key N ctrl
    answer "Ctrl+N" $key
done
e2e_check kept
kill "$E2E_APP"
wait "$E2E_APP" 2>/dev/null || true

# A file with bytes that are no character (UTF-16 with a lone surrogate),
# named on the command line.
printf '\xff\xfea\x00\x3d\xd8\n\x00' >"$E2E_DIR/lossy.txt"
E2E_ARGS="$E2E_DIR/lossy.txt"
e2e_start 1280 800
main=$(e2e_window)
e2e_until 50 bash -c "[ \$(xdotool search --onlyvisible --pid $E2E_APP 2>/dev/null | wc -l) -ge 2 ]" ||
    e2e_fail "no question for the start file"
xwininfo -id "$main" | grep -q IsViewable || e2e_fail "the question came before the window"
xdotool key Return   # 读入
sleep 0.5
grep -q "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err" || e2e_fail "no canvas"
e2e_pass
