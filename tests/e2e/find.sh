#!/usr/bin/env bash
# Finding and replacing in the real window: a GBK file opened at start,
# Ctrl+F and a word typed select its first match (copied to the clipboard to
# be read), Enter the next; Ctrl+H replaces every "a" of either case with
# "X" and Ctrl+S saves: the file holds the replacements and nothing else
# changed, not even the trail byte of 丄 that reads as "A".
. "$(dirname "$0")/lib.sh" "$1"

FILE=$E2E_DIR/find.txt
# 丄 is 0x81 0x41: its second byte is the letter A.
printf '\x81\x41a abc\r\nabc \x81\x41A\r\n' >"$FILE"
E2E_ARGS=$FILE
e2e_start 1280 800

# English, half width (as the editor test sets them).
e2e_key ShiftR
e2e_click 75 $(($(e2e_const inputtop) + 25))

e2e_key F ctrl
e2e_type abc
e2e_key C ctrl
got=$(xclip -selection clipboard -o)
[ "$got" = abc ] || e2e_fail "the first match copied is '$got', not abc"
e2e_key Enter
e2e_key Escape
e2e_key C ctrl
got=$(xclip -selection clipboard -o)
[ "$got" = abc ] || e2e_fail "the second match copied is '$got', not abc"

e2e_key H ctrl
e2e_type a
e2e_key Tab
e2e_type X
e2e_key Enter ctrl
e2e_key Escape
e2e_key S ctrl
e2e_until 30 bash -c "printf '\x81\x41X Xbc\r\nXbc \x81\x41X\r\n' | cmp -s - '$FILE'" ||
    e2e_fail "the saved file differs: $(od -c "$FILE" | head -n 3)"
e2e_pass
