#!/usr/bin/env bash
# The habits of a GTK desktop in the real window, from a first start
# without a settings file: the title names the text and marks it changed,
# a middle click pastes the PRIMARY selection, a right click opens the
# editor's menu, the window un-maximises to a useful size and keeps a
# readable minimum, and the settings are written back.
. "$(dirname "$0")/lib.sh" "$1"

E2E_SETTINGS=none e2e_start 1600 1000
win=$(e2e_window)
title() { xdotool getwindowname "$win"; }
[ "$(title)" = "无标题 — 字符飞行程序" ] || e2e_fail "title '$(title)' at start"

# First start: Pinyin with half-width letters and Chinese punctuation;
# Shift+letter types English as it is.
e2e_type 'ni .Linux '
e2e_until 20 bash -c "[ \"\$(xdotool getwindowname $win)\" = '*无标题 — 字符飞行程序' ]" ||
    e2e_fail "title '$(title)' after typing"

# Everything selected and copied: what was typed.
clipboard() { xclip -selection clipboard -o 2>/dev/null || true; }
xdotool key ctrl+a ctrl+c
sleep 0.3
[ "$(clipboard)" = "你。Linux" ] || e2e_fail "typed '$(clipboard)', not 你。Linux"

# Middle click: another program's PRIMARY selection pasted where it points.
printf 'xyz' | xclip -selection primary -i -quiet >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.3
xdotool mousemove $((CANVAS_X + 5)) $((CANVAS_Y + 260)) click 2
sleep 0.3
xdotool key ctrl+a ctrl+c
sleep 0.3
[ "$(clipboard)" = "xyz你。Linux" ] || e2e_fail "after a middle click '$(clipboard)'"
# The selection made by Ctrl+A is the PRIMARY selection now.
[ "$(xclip -selection primary -o 2>/dev/null)" = "xyz你。Linux" ] || e2e_fail "PRIMARY not set"

# Right click: the menu; its fourth entry selects all, its first copies.
printf 'other' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.3
xdotool key Left
xdotool mousemove $((CANVAS_X + 400)) $((CANVAS_Y + 400)) click 3
sleep 0.5
xdotool key Down Down Down Down Return
sleep 0.3
xdotool mousemove $((CANVAS_X + 400)) $((CANVAS_Y + 400)) click 3
sleep 0.5
xdotool key Down Return
sleep 0.3
[ "$(clipboard)" = "xyz你。Linux" ] || e2e_fail "the menu copied '$(clipboard)'"

# Un-maximised: about 1200 x 800; never smaller than readable.
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
sleep 0.8
e2e_where
[ "$CANVAS_W" -ge 1150 ] && [ "$CANVAS_W" -le 1250 ] && [ "$CANVAS_H" -ge 700 ] &&
    [ "$CANVAS_H" -le 820 ] || e2e_fail "un-maximised canvas ${CANVAS_W}x$CANVAS_H"
xdotool windowsize "$win" 300 200
sleep 0.8
e2e_where
[ "$CANVAS_W" -ge 800 ] && [ "$CANVAS_H" -ge 480 ] || e2e_fail "canvas ${CANVAS_W}x$CANVAS_H"

# The settings are written: Pinyin, and the window not maximised.
ini=$XDG_CONFIG_HOME/quillarc/settings.ini
e2e_until 30 grep -q '^maximised=false' "$ini" || e2e_fail "settings not written: $(cat "$ini" 2>&1)"
grep -q '^mode=pinyin' "$ini" || e2e_fail "mode not remembered"
e2e_pass
