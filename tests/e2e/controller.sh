#!/usr/bin/env bash
# Buttons and keys of the real window reach the controller: its messages and
# settings, and the window shows exactly what quillarc-play draws.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
expect() {
    local got
    got=$(e2e_status | sed 's/.*|/|/')
    [ "$got" = "$1" ] || e2e_fail "status shows '$got', not '$1'"
}

e2e_button evfont
expect "|字体2"
e2e_check font
e2e_button evwidth  # at the starting size 300
expect "|笔划粗细9.000000"
e2e_button evsize
expect "|字号200"
e2e_check size
e2e_key A
expect "|键按下键值为65, 标志为1e"
e2e_check key
e2e_pass
