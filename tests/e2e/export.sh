#!/usr/bin/env bash
# "导出动画…" in the real window: the export of the line "飞字" would fly,
# with the current stroke style, equals the command-line export of the same
# line byte for byte; the window goes on taking input while it runs; a
# cancelled export leaves no file, not even a partial one.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
# The header bar's menu button, in screen coordinates.
menu_x=$((1280 - 150)) menu_y=21
out=$E2E_DIR/out

# Opens the menu, takes "导出动画…" by its mnemonic and names the file.
export_to() {
    xdotool mousemove "$menu_x" "$menu_y" click 1
    sleep 0.8
    xdotool key e
    e2e_until 50 bash -c "xdotool search --name '^导出动画$' >/dev/null" || e2e_fail "no save dialog"
    sleep 0.8
    xdotool key ctrl+a
    xdotool type --delay 15 "$1"
    xdotool key Return
}

# Files in the output folder, hidden ones too.
files() { ls -A "$out"; }

mkdir -p "$out"
# Stroke style 2: one press of 字体.
e2e_button evfont
e2e_settle

export_to "$out/line.gif"
e2e_until 50 bash -c "ls -A '$out' | grep -q part" || e2e_fail "the export did not start"
# Meanwhile the window takes a press of 飞字 and flies: the canvas turns white.
e2e_button evfly
sleep 1.5
e2e_capture "$E2E_DIR/during.png"
[ "$(e2e_pixel "$E2E_DIR/during.png" 640 700)" = "#FFFFFF" ] ||
    e2e_fail "the window did not fly during the export"
e2e_until 1200 test -e "$out/line.gif" || e2e_fail "the export did not finish"
e2e_until 50 bash -c "xdotool search --name '^动画已导出$' >/dev/null" ||
    e2e_fail "no report of the finished export"
xdotool key Return

"$E2E_BUILD/quillarc-export" -q --style 2 '' "$E2E_DIR/cli.gif"
cmp "$out/line.gif" "$E2E_DIR/cli.gif" || e2e_fail "the window's export differs from the command line's"

# A cancelled export: nothing left behind.
export_to "$out/cancelled.webp"
e2e_until 50 bash -c "ls -A '$out' | grep -q part" || e2e_fail "the second export did not start"
sleep 1
e2e_until 50 bash -c "xdotool search --name '^导出动画$' >/dev/null" || e2e_fail "no progress dialog"
xdotool search --name '^导出动画$' | head -n 1 | xargs -I{} xdotool windowactivate --sync {} key Escape ||
    xdotool key Escape
e2e_until 100 bash -c "! xdotool search --name '^导出动画$' >/dev/null" ||
    e2e_fail "the progress dialog stayed"
sleep 0.5
[ "$(files)" = "line.gif" ] || e2e_fail "a cancelled export left files: $(files | tr '\n' ' ')"
kill -0 "$E2E_APP" || e2e_fail "the program died"
e2e_pass
