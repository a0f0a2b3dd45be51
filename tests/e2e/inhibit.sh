#!/usr/bin/env bash
# Logging out waits while the text is unsaved: with a session manager on the
# bus (a stand-in that records the calls), the program inhibits logout as
# soon as the text is changed, giving its window and a reason, and lets go
# once the text is saved, cleared, or given up when the window closes; a
# SIGHUP (the session going) with unsaved text keeps it in a recovery file.
. "$(dirname "$0")/lib.sh" "$1"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || {
    echo "SKIP: dbus-daemon is not installed (Debian dbus-daemon)"
    exit 0
}
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || {
    echo "SKIP: python3-gi is not installed (Debian python3-gi)"
    exit 0
}

LOG=$E2E_DIR/session.log
/usr/bin/python3 "$E2E_SOURCE/tests/e2e/sessionmanager.py" "$LOG" 2>"$E2E_DIR/sessionmanager.err" &
E2E_PIDS+=($!)
e2e_until 100 grep -qx ready "$LOG" || e2e_fail "the session manager stand-in did not start"

# English, half width: letters go straight into the text.
e2e_settings
sed -i 's/^mode=wubi$/mode=english/; s/^full-width=true$/full-width=false/' \
    "$XDG_CONFIG_HOME/quillarc/settings.ini"
export E2E_SETTINGS=keep
e2e_start 1280 800

# The ID the program runs under, as the build sets it.
appid=${QUILLARC_APP_ID:-$(sed -n 's/^set(QUILLARC_APP_ID \(.*\))$/\1/p' "$E2E_SOURCE/CMakeLists.txt")}
count() { grep -c "^$1 " "$LOG" || true; }
# Waits for the Nth inhibit and checks it: logout (flag 1), the program's
# window, its application ID and reason.
inhibited() {
    e2e_until 30 bash -c "[ \$(grep -c '^inhibit ' '$LOG') -ge $1 ]" || e2e_fail "no inhibit $1 after $2"
    local cookie flags window app reason
    read -r _ cookie flags window app reason < <(grep '^inhibit ' "$LOG" | sed -n "$1p")
    [ "$flags" = 1 ] || e2e_fail "inhibited with flags $flags, not logout alone"
    [ "$window" = "$(e2e_window)" ] || e2e_fail "inhibited for window $window, not $(e2e_window)"
    [ "$app" = "$appid" ] || e2e_fail "inhibited as '$app'"
    [ "$reason" = 有尚未保存的文字 ] || e2e_fail "inhibited because '$reason'"
    COOKIE=$cookie
}
# Waits for the inhibitor with the last cookie to go after $1.
released() {
    e2e_until 30 grep -qx "uninhibit $COOKIE" "$LOG" || e2e_fail "no uninhibit after $1"
}

sleep 0.5
[ "$(count inhibit)" = 0 ] || e2e_fail "inhibited before anything was typed"
e2e_type 'a'
inhibited 1 "typing"
e2e_type 'b'
sleep 0.5
[ "$(count inhibit)" = 1 ] || e2e_fail "inhibited again while the text stayed changed"

e2e_key S ctrl   # a new text: the save dialog
e2e_dialog "另存为" "$E2E_DIR/saved.txt"
released "saving"
[ "$(cat "$E2E_DIR/saved.txt")" = ab ] || e2e_fail "saved '$(cat "$E2E_DIR/saved.txt")'"

e2e_type 'c'
inhibited 2 "typing after the save"
xdotool key ctrl+n
e2e_answer 放弃当前的内容吗？ alt+y
released "清空"

e2e_type 'd'
inhibited 3 "typing after 清空"
xdotool key ctrl+q
e2e_answer 保存当前的内容吗？ alt+n
status=0
e2e_until 50 bash -c "! kill -0 $E2E_APP 2>/dev/null" || e2e_fail "the window did not close"
wait "$E2E_APP" 2>/dev/null || status=$?
[ "$status" = 0 ] || e2e_fail "the program ended with $status"
released "closing the window"

# The session ends with a changed text: SIGHUP keeps it.
: >"$E2E_SESSION"
e2e_start 1280 800
e2e_type 'kept'
inhibited 4 "typing in the next start"
kill -HUP "$E2E_APP"
status=0
e2e_until 50 bash -c "! kill -0 $E2E_APP 2>/dev/null" || e2e_fail "SIGHUP did not end the program"
wait "$E2E_APP" 2>/dev/null || status=$?
[ "$status" = 0 ] || e2e_fail "the program ended with $status on SIGHUP"
grep -q 'kept' "$XDG_STATE_HOME"/quillarc/recovery/recovery-* 2>/dev/null ||
    e2e_fail "no recovery file holds the text after SIGHUP"
e2e_pass
