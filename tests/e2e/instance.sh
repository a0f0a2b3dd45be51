#!/usr/bin/env bash
# One program per application ID on the session bus. A later launch builds
# no window and ends at once: without a file it brings the running window
# forward; with one (named relative to its own working folder) the running
# window opens it as 读入 would, after the question a changed text raises
# (Escape keeps the text), and not while another question is open.
. "$(dirname "$0")/lib.sh" "$1"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || {
    echo "SKIP: dbus-daemon is not installed (Debian dbus-daemon)"
    exit 0
}

ELSEWHERE=$E2E_DIR/elsewhere
mkdir -p "$ELSEWHERE"
printf 'first file' >"$E2E_DIR/first.txt"
printf 'second\nfile' >"$ELSEWHERE/second.txt"
e2e_start 1280 800
# English, half width: letters go straight into the text.
e2e_key ShiftR
e2e_click 75 $(($(e2e_const inputtop) + 25))

# later ARGS...: a launch from another folder; it ends by itself with
# status 0 and shows no window of its own.
launches=0
later() {
    local status=0
    (cd "$ELSEWHERE" && exec env QUILLARC_TRACE=1 timeout 30 "$E2E_BUILD/quillarc" "$@") \
        >"$E2E_DIR/later.out" 2>"$E2E_DIR/later.err" || status=$?
    [ $status = 0 ] || e2e_fail "the later launch '$*' ended with $status: $(cat "$E2E_DIR/later.err")"
    ! grep -q "$(e2e_trace tracecanvas)" "$E2E_DIR/later.err" ||
        e2e_fail "the later launch '$*' laid out a window of its own"
    launches=$((launches + 1))
    e2e_until 50 bash -c "[ \$(grep -c '$(e2e_trace tracearrived)' '$E2E_DIR/app.err') = $launches ]" ||
        e2e_fail "the running program did not hear of the launch '$*'"
}
windows() { xdotool search --onlyvisible --name '字符飞行程序' | wc -l; }
# Waits for the editor to hold $1.
holds() {
    local n=30 got=""
    while [ $n -gt 0 ]; do
        got=$(e2e_heldtext)
        [ "$got" = "$1" ] && return 0
        n=$((n - 1))
        sleep 0.2
    done
    e2e_fail "the editor holds '$got', not '$1'"
}

# Without a file: the window comes forward, no second one appears.
later
grep -q "$(e2e_trace tracearrived) the window" "$E2E_DIR/app.err" || e2e_fail "no request for the window"
sleep 0.5
[ "$(windows)" = 1 ] || e2e_fail "$(windows) windows after a second launch"
kill -0 "$E2E_APP" || e2e_fail "the first program ended"

# An unchanged text: the file opens at once (its path as the later launch
# named it, from its own folder).
later second.txt
grep -q "$(e2e_trace tracearrived) $ELSEWHERE/second.txt\$" "$E2E_DIR/app.err" ||
    e2e_fail "the file reached the program under another name"
holds $'second\nfile'
e2e_until 30 bash -c "xdotool search --name '^second.txt — 字符飞行程序\$'" || e2e_fail "the title names no second.txt"
e2e_until 50 grep -q "href=\"file://$ELSEWHERE/second.txt\"" "$XDG_DATA_HOME/recently-used.xbel" ||
    e2e_fail "the file is not among the recent files"

# A changed text: the question first; Escape keeps the text, 不保存 opens
# the file.
e2e_type 'x'
kept=$(e2e_heldtext)
[[ $kept == *x* ]] || e2e_fail "typed x, the editor holds '$kept'"
later ../first.txt
e2e_answer 保存当前的内容吗？ Escape
holds "$kept"
later ../first.txt
e2e_answer 保存当前的内容吗？ alt+n
holds 'first file'

# A file that arrives while a question is open waits for its answer.
e2e_type 'z'
xdotool key ctrl+n
e2e_until 100 xdotool search --name '^放弃当前的内容吗？$' || e2e_fail "no question for 清空"
later second.txt
sleep 0.5
! xdotool search --name '^保存当前的内容吗？$' >/dev/null || e2e_fail "a second question over the first"
e2e_answer 放弃当前的内容吗？ Escape
e2e_answer 保存当前的内容吗？ alt+n
holds $'second\nfile'
[ "$(windows)" = 1 ] || e2e_fail "$(windows) windows at the end"
e2e_pass
