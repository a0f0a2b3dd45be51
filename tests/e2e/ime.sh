#!/usr/bin/env bash
# Typing Wubi and Pinyin on the real keyboard puts Chinese text into the
# editor, and the window shows exactly what quillarc-play draws for the same
# keys and clicks.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start 1280 800
# At 1280 pixels the input line's unit is 25: the mode label lies over x 2 .. 49.
modelabel() { e2e_click 20 $(($(e2e_const inputtop) + 25)); }  # the mode label

# Wubi (the starting mode): an exact code picked with the space bar, and a
# unique four-letter code committed by its last letter.
e2e_type 'khk'
e2e_check wubi-candidates
e2e_type ' khaa'
# Pinyin: the second page of zhong, then the first candidate of kou.
modelabel   # English
modelabel   # Pinyin
e2e_type 'zhong.'
e2e_check pinyin-page
e2e_type '1kou '
# The right Shift key alone: English (the width stays full), and back to
# Pinyin, the last Chinese mode.
e2e_key ShiftR
e2e_type 'ok'
e2e_key ShiftR
e2e_type 'kou '
e2e_check typed

# The editor holds the text: select it back to its start (the big
# characters take two display lines; one Up more does no harm) and copy.
e2e_key Up shift
e2e_key Up shift
e2e_key Home shift
e2e_button evcopy
got=$(xclip -selection clipboard -o 2>/dev/null || true)
[ "$got" = "中中式终口ｏｋ口" ] || e2e_fail "the editor holds '$got', not '中中式终口ｏｋ口'"
e2e_check copied
e2e_pass
