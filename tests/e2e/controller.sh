#!/usr/bin/env bash
# Buttons and keys of the real window reach the controller: its messages and
# settings, and the window shows exactly what quillarc-play draws.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
# At 1280 pixels the twelve buttons are 85 wide at a pitch of 102.
button() { e2e_click $((102 * $1 + 42)) 95; }
expect() {
    local got
    got=$(e2e_status | sed 's/.*|/|/')
    [ "$got" = "$1" ] || e2e_fail "status shows '$got', not '$1'"
}

button 9   # 字体
expect "|字体2"
e2e_check font
button 11  # 粗细 at the starting size 300
expect "|笔划粗细9.000000"
button 10  # 大小
expect "|字号200"
e2e_check size
e2e_key A
expect "|键按下键值为65, 标志为1e"
e2e_check key
e2e_pass
