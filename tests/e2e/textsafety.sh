#!/usr/bin/env bash
# Text that is never lost or changed, in the real window: "另存" asks before
# replacing a file whose name the dialog completed with ".txt"; copy and
# paste carry whole characters (the full-width space, the euro sign, an
# emoji kept whole); dismissing the close guard's question keeps the
# program and its text.
. "$(dirname "$0")/lib.sh" "$1"

NOTES=$E2E_DIR/notes.txt
SPACES=$E2E_DIR/spaces.txt

e2e_start 1280 800
[ "$CANVAS_W" = 1280 ] || e2e_fail "the window did not maximise (canvas ${CANVAS_W}x$CANVAS_H)"

# A window titled $1 (a file dialog or a question) appears.
appears() {
    e2e_until 100 xdotool search --name "$1" || {
        import -window root "$E2E_DIR/missing.png"
        e2e_fail "no window '$1' (screen: $E2E_DIR/missing.png)"
    }
    sleep 0.5
}
gone() {
    e2e_until 70 bash -c "! xdotool search --name '$1'" || {
        import -window root "$E2E_DIR/stays.png"
        e2e_fail "window '$1' stays open (screen: $E2E_DIR/stays.png)"
    }
    e2e_settle
}
# The path $2 typed into the file dialog titled $1, then Return. The first
# Return may only take the entry's completion: Return again, but only once
# the dialog has had time to close and is still shown. A second Return sent
# while a slow dialog closes lands on the question that follows it and
# answers it (No has the focus).
dialog() {
    appears "^$1\$"
    xdotool key ctrl+l
    sleep 0.3
    xdotool type --delay 30 -- "$2"
    sleep 0.5
    xdotool key Return
    if ! e2e_until 30 bash -c "! xdotool search --onlyvisible --name '^$1\$'"; then
        xdotool key Return
    fi
    gone "^$1\$"
}

# Waits up to 3 s for the clipboard to hold $1 (the program takes a key
# press in its own time), then reads it into $got.
clipboard() {
    e2e_until 30 bash -c '[ "$(xclip -selection clipboard -o)" = "$0" ]' "$1" || true
    got=$(xclip -selection clipboard -o 2>/dev/null || true)
}

# --- 1: a name without ".txt" whose ".txt" file exists --------------------
printf 'old' >"$NOTES"
e2e_key ShiftR   # English
e2e_click 75 $(($(e2e_const inputtop) + 25))   # half width
e2e_type hello
e2e_button evsaveas
dialog 另存为 "$E2E_DIR/notes"
appears "notes.txt已存在"
import -window root "$E2E_DIR/question.png"
xdotool key Escape
gone "notes.txt已存在"
[ "$(cat "$NOTES")" = old ] || e2e_fail "notes.txt was replaced without a Yes"
# Asked again, Yes replaces it (GBK, CR LF).
e2e_button evsaveas
dialog 另存为 "$E2E_DIR/notes"
appears "notes.txt已存在"
xdotool key alt+y
gone "notes.txt已存在"
[ "$(cat "$NOTES")" = hello ] || e2e_fail "notes.txt holds '$(cat "$NOTES")' after Yes"

# --- 2: whole characters through the clipboard -----------------------------
printf '\xa3\xa0\xd6\xd0\xa3\xa0' >"$SPACES"   # "　中　" as the input method types it
e2e_button evopen
dialog 打开 "$SPACES"
e2e_key A ctrl   # select all
e2e_key C ctrl
clipboard "　中　"
[ "$got" = "　中　" ] || e2e_fail "the clipboard holds '$got', not '　中　'"
printf '€😀' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
E2E_PIDS+=($!)
clipboard '€😀'   # xclip owns the clipboard
e2e_key Right   # the selection goes; the cursor stays at the end
e2e_key V ctrl
e2e_capture "$E2E_DIR/pasted.png"
e2e_key A ctrl
e2e_key C ctrl
clipboard "　中　€😀"
[ "$got" = "　中　€😀" ] || e2e_fail "after the paste the text is '$got', not '　中　€😀'"

# --- 4: the close guard dismissed -------------------------------------------
wmctrl -c '字符飞行程序'
appears "保存当前的内容吗"
xdotool key Escape
gone "保存当前的内容吗"
kill -0 "$E2E_APP" 2>/dev/null || e2e_fail "the program ended on a dismissed question"
e2e_key A ctrl
e2e_key C ctrl
clipboard "　中　€😀"
[ "$got" = "　中　€😀" ] || e2e_fail "the text changed to '$got' after the dismissed question"
# No lets it close.
wmctrl -c '字符飞行程序'
appears "保存当前的内容吗"
xdotool key alt+n
e2e_until 50 bash -c "! kill -0 $E2E_APP 2>/dev/null" || e2e_fail "the program did not end after No"
cmp -s "$SPACES" <(printf '\xa3\xa0\xd6\xd0\xa3\xa0') || e2e_fail "spaces.txt changed"
e2e_pass
