#!/usr/bin/env bash
# The recovery file in the real window: text typed and then killed with
# SIGKILL comes back at the next start after 恢复 (Alt+Y), under no name;
# SIGTERM with a changed text ends the program at once, the text kept, and
# the next start gives it back under its file's name, so that 保存 writes
# the file.
. "$(dirname "$0")/lib.sh" "$1"

folder=$XDG_STATE_HOME/quillarc/recovery
# The files of programs (not a write's temporary file, not a corrupt one).
files() { find "$folder" -maxdepth 1 -name 'recovery-*' ! -name '*.bad' ! -name '*.tmp-*' 2>/dev/null | wc -l; }
export folder
export -f files
# Waits for the question (a second window of the program) and answers 恢复.
restore() {
    e2e_until 100 bash -c "[ \$(xdotool search --onlyvisible --pid $E2E_APP 2>/dev/null | wc -l) -ge 2 ]" ||
        e2e_fail "no recovery question after $1"
    sleep 0.5
    xdotool key alt+y
    e2e_until 50 bash -c "[ \$(xdotool search --onlyvisible --pid $E2E_APP 2>/dev/null | wc -l) -lt 2 ]" ||
        e2e_fail "the recovery question stays open"
    e2e_settle
}

# Every start in English with half width: the letters go straight into the
# text.
e2e_settings
sed -i 's/^mode=wubi$/mode=english/; s/^full-width=true$/full-width=false/' \
    "$XDG_CONFIG_HOME/quillarc/settings.ini"
export E2E_SETTINGS=keep

e2e_start 1280 800
e2e_type 'hello'
# The file itself, not the temporary one its write goes through (a kill
# before the rename leaves no file).
e2e_until 100 bash -c '[ "$(files)" -ge 1 ]' ||
    e2e_fail "no recovery file written"
[ "$(stat -c %a "$folder")" = 700 ] || e2e_fail "the folder is not private"
[ "$(stat -c %a "$folder"/recovery-*)" = 600 ] || e2e_fail "the file is not private"
kill -KILL "$E2E_APP"
wait "$E2E_APP" 2>/dev/null || true
[ "$(files)" = 1 ] || e2e_fail "the killed program's file is gone"

: >"$E2E_SESSION"
e2e_start 1280 800
restore "a SIGKILL"
e2e_key S ctrl   # a new text: the save dialog
e2e_dialog "另存为" "$E2E_DIR/saved.txt"
[ "$(cat "$E2E_DIR/saved.txt")" = hello ] || e2e_fail "restored: '$(cat "$E2E_DIR/saved.txt")', not hello"
e2e_until 20 bash -c "[ \$(find '$folder' -maxdepth 1 -name 'recovery-*' | wc -l) = 0 ]" ||
    e2e_fail "the file stays after the save"

e2e_type ' more'
kill -TERM "$E2E_APP"
status=0
e2e_until 50 bash -c "! kill -0 $E2E_APP 2>/dev/null" || e2e_fail "SIGTERM did not end the program"
wait "$E2E_APP" 2>/dev/null || status=$?
[ "$status" = 0 ] || e2e_fail "the program ended with $status on SIGTERM"
[ "$(files)" = 1 ] || e2e_fail "no recovery file after SIGTERM"

: >"$E2E_SESSION"
e2e_start 1280 800
restore "a SIGTERM"
e2e_key S ctrl   # the file's own name: saved without a dialog
e2e_until 30 bash -c "[ \"\$(cat '$E2E_DIR/saved.txt')\" = 'hello more' ]" ||
    e2e_fail "restored: '$(cat "$E2E_DIR/saved.txt")', not 'hello more'"
e2e_pass
