#!/usr/bin/env bash
# The editor in the real window: typed text saved through the GTK Save
# dialog, cleared and loaded again through the Open dialog comes back byte
# for byte; the clipboard carries the text to and from another program in
# UTF-8; and the window shows what quillarc-play draws for the same session.
. "$(dirname "$0")/lib.sh" "$1"

A=$E2E_DIR/a.txt
B=$E2E_DIR/b.txt

e2e_start 1280 800
[ "$CANVAS_W" = 1280 ] || e2e_fail "the window did not maximise (canvas ${CANVAS_W}x$CANVAS_H)"

# The input line starts in Wubi mode: the right Shift key makes it English.
e2e_key ShiftR
e2e_type hello
e2e_key Enter
e2e_type 'world '

# Another program's text pasted in (Ctrl+V), as UTF-8 on the clipboard.
printf '中文' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.3
e2e_record "clip 中文"
e2e_key V ctrl

# The two Chinese characters selected with the left Shift key and copied
# with the button: the other program reads them in UTF-8.
e2e_key Left shift
e2e_key Left shift
e2e_button evcopy
got=$(xclip -selection clipboard -o)
[ "$got" = "中文" ] || e2e_fail "the clipboard holds '$got', not 中文"

# Saved through the Save dialog: GBK with CR LF line breaks.
e2e_record "save $A"
# The player replays after this run wrote the file: it is asked whether to
# replace it.
e2e_record "answer yes"
e2e_button evsave
e2e_dialog 另存为 "$A"
printf 'hello\r\nworld \xd6\xd0\xce\xc4' | cmp - "$A" || e2e_fail "the saved file differs"

# Cleared, loaded again and saved under a new name: the same bytes.
e2e_button evclear
e2e_record "open $A"
e2e_button evopen
e2e_dialog 打开 "$A"
e2e_record "save $B"
e2e_record "answer yes"
e2e_button evsaveas
e2e_dialog 另存为 "$B"
cmp "$A" "$B" || e2e_fail "the loaded text differs from the file"

e2e_check editor
e2e_pass
