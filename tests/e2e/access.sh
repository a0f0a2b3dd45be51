#!/usr/bin/env bash
# The canvas as a screen reader sees it over AT-SPI, on a session bus of the
# test's own: the editor is a text whose characters and caret match what was
# typed, that reports typing as it happens and can be edited (undo takes an
# edit back); the twelve buttons are push buttons with their names, and
# 飞字 pressed through the interface starts a flight.
. "$(dirname "$0")/lib.sh" "$1"

PY=/usr/bin/python3
$PY -c 'import pyatspi' 2>/dev/null || {
    echo "SKIP: python3-pyatspi is not installed (Debian python3-pyatspi, at-spi2-core)"
    exit 0
}
command -v dbus-daemon >/dev/null || {
    echo "SKIP: dbus-daemon is not installed (Debian dbus-daemon)"
    exit 0
}
client() { $PY "$E2E_SOURCE/tests/e2e/access.py" "$@"; }
# One field of the client's description of the canvas.
field() { $PY -c 'import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))' "$1" <"$E2E_DIR/read.json"; }
readcanvas() { client read >"$E2E_DIR/read.json" || e2e_fail "the AT-SPI client could not read the canvas"; }

# A session bus; the accessibility bus is started on it on demand.
mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
[ ${#bus[@]} = 2 ] || e2e_fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=${bus[0]}
E2E_PIDS+=("${bus[1]}")
unset NO_AT_BRIDGE
export GTK_A11Y=atspi
e2e_start 1280 800

# Typed in English (the right Shift key leaves Wubi).
e2e_key ShiftR
e2e_type $'hello world\nsecond'
readcanvas
[ "$(field 'd["text"]')" = $'hello world\nsecond' ] || e2e_fail "the editor reads '$(field 'd["text"]')'"
[ "$(field 'd["count"]')" = 18 ] || e2e_fail "$(field 'd["count"]') characters, not 18"
[ "$(field 'd["caret"]')" = 18 ] || e2e_fail "the caret is at $(field 'd["caret"]'), not 18"
[ "$(field 'd["word"]')" = hello ] || e2e_fail "the word at 1 is '$(field 'd["word"]')'"
[ "$(field 'd["app"]')" = quillarc ] || echo "note: the application is named '$(field 'd["app"]')'"

# The children: twelve push buttons in the bar's order, each with its
# action; the status line; the mode label.
names=$(field '" ".join(c["name"] for c in d["children"] if c["role"] == "push button")')
[ "$names" = "读入 保存 另存 清空 复制 粘贴 剪切 飞字 显示 字体 大小 粗细" ] ||
    e2e_fail "the buttons are '$names'"
[ "$(field 'all(c.get("actions") == ["click"] for c in d["children"] if c["role"] == "push button")')" = True ] ||
    e2e_fail "a button has no click action"
[ "$(field '[c["name"] for c in d["children"] if c["role"] == "label"][1]')" = 英文 ] ||
    e2e_fail "the mode label is not 英文"
# 飞字's rectangle is where e2e_button clicks it.
fly=$(($(e2e_const evfly) - $(e2e_const evbutton)))
a=$((CANVAS_W / 72))
ext=$(field '" ".join(map(str, d["children"]['$fly']["extents"]))')
[ "$ext" = "$((CANVAS_X + 6 * a * fly)) $((CANVAS_Y + $(e2e_const buttontop))) $((5 * a + 1)) $(($(e2e_const buttonbottom) - $(e2e_const buttontop) + 1))" ] ||
    e2e_fail "飞字 is at $ext"

# Typing is heard as it happens: the insertion and the caret's move.
client listen 3 >"$E2E_DIR/events.txt" &
listener=$!
e2e_until 50 grep -q listening "$E2E_DIR/events.txt" || e2e_fail "the listener did not start"
e2e_type '!'
wait $listener || true
grep -Eq "^object:text-changed:insert(:system)? 18 1 !$" "$E2E_DIR/events.txt" ||
    e2e_fail "no insertion heard: $(cat "$E2E_DIR/events.txt")"
grep -q "^object:text-caret-moved 19 " "$E2E_DIR/events.txt" ||
    e2e_fail "no caret move heard: $(cat "$E2E_DIR/events.txt")"

# Edits through the interface, in characters: Chinese in, a selection, a
# deletion, the caret; Ctrl+Z takes the deletion back.
client insert 5 '，你好'
readcanvas
[ "$(field 'd["text"]')" = $'hello，你好 world\nsecond!' ] || e2e_fail "after the insertion: '$(field 'd["text"]')'"
[ "$(field 'd["caret"]')" = 8 ] || e2e_fail "the caret is at $(field 'd["caret"]') after the insertion"
client select 6 8
readcanvas
[ "$(field 'd["selections"]')" = "[[6, 8]]" ] || e2e_fail "the selection is $(field 'd["selections"]')"
client delete 0 6
readcanvas
[ "$(field 'd["text"]')" = $'你好 world\nsecond!' ] || e2e_fail "after the deletion: '$(field 'd["text"]')'"
e2e_key Z ctrl
readcanvas
[ "$(field 'd["text"]')" = $'hello，你好 world\nsecond!' ] || e2e_fail "after undo: '$(field 'd["text"]')'"
# Wubi again: a letter's candidates are the list's items, named by their
# digit and what the selector shows (g: 一 first, then words).
e2e_key ShiftR
e2e_type g
readcanvas
[ "$(field '[c["name"] for c in d["children"] if c["role"] == "label"][1]')" = 五笔 ] ||
    e2e_fail "the mode label is not 五笔"
items=$(field '" ".join(i["name"] for c in d["children"] if c["role"] == "list" for i in c.get("children", []))')
[[ $items =~ ^0\ 一g\ 6\ [^\ ]+ga ]] || e2e_fail "the candidates are '$items'"
e2e_key Backspace
readcanvas
[ "$(field 'len([i for c in d["children"] if c["role"] == "list" for i in c.get("children", [])])')" = 0 ] ||
    e2e_fail "candidates left after the composition went"
client caret 2
readcanvas
[ "$(field 'd["caret"]')" = 2 ] || e2e_fail "the caret is at $(field 'd["caret"]'), not 2"

# 飞字 pressed through the interface runs the button's command: a flight
# draws over the canvas.
e2e_capture "$E2E_DIR/before.png"
client press 飞字
e2e_until 50 grep -q "$(e2e_trace tracecommand) $(e2e_const evfly) from the accessibility interface" \
    "$E2E_DIR/app.err" || e2e_fail "no command from the accessibility interface"
sleep 1.5
e2e_capture "$E2E_DIR/flying.png"
ae=$(compare -metric AE "$E2E_DIR/before.png" "$E2E_DIR/flying.png" /dev/null 2>&1 || true)
[ "$ae" != 0 ] || e2e_fail "the canvas did not change after 飞字"
kill -0 "$E2E_APP" || e2e_fail "the program died"
e2e_pass
