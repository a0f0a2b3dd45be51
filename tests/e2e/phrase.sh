#!/usr/bin/env bash
# Whole words and sentences in Pinyin on the real keyboard: a sentence taken
# with the space bar, and a word picked from the start of a composition that
# keeps composing the rest. The window shows what quillarc-play draws.
. "$(dirname "$0")/lib.sh" "$1"

# Learnt words go to a folder of this run only.
export XDG_DATA_HOME=$E2E_DIR/data
e2e_start 1280 800
modelabel() { e2e_click 20 150; }
modelabel   # English
modelabel   # Pinyin
# Entering Pinyin loads the sentence model; until it has, the window composes
# with the phrase builder. quillarc-play waits for the load: so does this.
e2e_until 100 grep -q "$(e2e_trace tracesentencemodel)" "$E2E_DIR/app.err" ||
    e2e_fail "the sentence model's load did not end"

e2e_type 'nihaoshijie'
e2e_check sentence
e2e_type ' '
# zhongguoren: the sentences 中国人 and 中国任 first, then the word 中国
# (digit 2); picking 中国 leaves ren, whose 人 the space bar takes.
e2e_type 'zhongguoren'
e2e_check phrase
e2e_type '2'
e2e_check rest
e2e_type ' '
# A long composition scrolls: its end stays in view.
e2e_type 'womenyiqiquchifanranhouqukan'
e2e_check scrolled
e2e_key Escape

e2e_key Up shift
e2e_key Up shift
e2e_key Home shift
e2e_button evcopy
got=$(xclip -selection clipboard -o 2>/dev/null || true)
[ "$got" = "你好世界中国人" ] || e2e_fail "the editor holds '$got', not '你好世界中国人'"
[ -s "$XDG_DATA_HOME/quillarc/pinyin-learned.txt" ] || e2e_fail "no learnt words in $XDG_DATA_HOME"
e2e_check copied
e2e_pass
