#!/usr/bin/env bash
# The settings' options of the real window: --reset-settings starts from
# the defaults whatever the file holds and writes them over it;
# --show-events puts the last event on the status line's right half, as
# the player shows it, for this run only.
. "$(dirname "$0")/lib.sh" "$1"

# The file holds the player's state (Wubi, size 300, the events shown).
E2E_ARGS="--reset-settings --show-events" e2e_start 1280 800
ini=$XDG_CONFIG_HOME/quillarc/settings.ini
e2e_until 30 grep -q '^mode=pinyin' "$ini" || e2e_fail "not reset: $(cat "$ini" 2>&1)"
grep -q '^character-size=34$' "$ini" || e2e_fail "size not reset: $(cat "$ini")"
grep -q '^show-events=false$' "$ini" || e2e_fail "--show-events was remembered: $(cat "$ini")"

# A key that changes nothing: the status line says what it was, as the
# player's does.
e2e_key Left
e2e_settle
e2e_capture "$E2E_DIR/real.png"
e2e_play "$E2E_DIR/play.png"
band=$(($(e2e_const statusbottom) + 1))
convert "$E2E_DIR/real.png" -crop "${CANVAS_W}x$band+0+0" +repage "$E2E_DIR/real-status.png"
convert "$E2E_DIR/play.png" -crop "${CANVAS_W}x$band+0+0" +repage "$E2E_DIR/play-status.png"
e2e_same "$E2E_DIR/real-status.png" "$E2E_DIR/play-status.png"
e2e_pass
