#!/usr/bin/env bash
# The commands from the keyboard in the real window: F7 and F8 change the
# picture as quillarc-play's keys do, Ctrl+O opens the file dialog, F10
# the window's menu, and F5 starts a flight that shows what the player's F5
# shows.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
e2e_type 'ab'
e2e_key F7
e2e_key F8
e2e_check cycles

# Ctrl+O: the Open dialog; Escape closes it and nothing changes.
e2e_key O ctrl
e2e_until 50 xdotool search --name '^打开$' || e2e_fail "Ctrl+O opened no file dialog"
xdotool key Escape
e2e_until 50 bash -c "! xdotool search --name '^打开$'" || e2e_fail "the dialog stayed open"

# F10: the menu, opened from the keyboard with its first entry chosen;
# Enter gives the export's dialog, Escape closes it.
e2e_key F10
sleep 0.3
xdotool key Return
e2e_until 50 xdotool search --name '^导出动画$' || e2e_fail "F10, Enter opened no export dialog"
xdotool key Escape
e2e_until 50 bash -c "! xdotool search --name '^导出动画$'" || e2e_fail "the export dialog stayed open"
# Ctrl+E: the same dialog.
e2e_key E ctrl
e2e_until 50 xdotool search --name '^导出动画$' || e2e_fail "Ctrl+E opened no export dialog"
xdotool key Escape
e2e_until 50 bash -c "! xdotool search --name '^导出动画$'" || e2e_fail "the export dialog stayed open"

# Shift+F1: the About box; F1: the keyboard-shortcuts window.
e2e_key F1 shift
e2e_until 50 xdotool search --name '^关于 quillarc$' || e2e_fail "Shift+F1 opened no About box"
xdotool key Escape
e2e_until 50 bash -c "! xdotool search --name '^关于 quillarc$'" || e2e_fail "the About box stayed open"
e2e_key F1
e2e_until 50 xdotool search --onlyvisible --class Gtk-shortcuts-window ||
    e2e_until 10 bash -c "[ \$(xdotool search --onlyvisible --pid $E2E_APP | wc -l) -ge 2 ]" ||
    e2e_fail "F1 opened no shortcuts window"
xdotool key Escape
sleep 0.5

# F5: the flight of the cursor line, as the player flies it.
start=$(date +%s%N)
e2e_key F5
now=$((($(date +%s%N) - start) / 1000000))
sleep "$(printf '0.%03d' $((2100 - now > 0 ? 2100 - now : 0)))"
e2e_record "wait 2300"
e2e_check flight

kill -0 "$E2E_APP" || e2e_fail "the program died"
e2e_pass
