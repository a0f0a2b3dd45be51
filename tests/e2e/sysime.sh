#!/usr/bin/env bash
# The desktop's own input method types into the editor in the input line's
# 系统 mode: fcitx5 with its Pinyin, on a session bus of the test's own,
# turns nihao and Space into 你好.
. "$(dirname "$0")/lib.sh" "$1"

for tool in fcitx5 fcitx5-remote dbus-daemon; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is not installed (Debian fcitx5, fcitx5-chinese-addons, dbus-daemon)"
        exit 0
    }
done
ls /usr/lib/*/gtk-3.0/3.0.0/immodules/im-fcitx5.so >/dev/null 2>&1 || {
    echo "SKIP: fcitx5's GTK 3 module is not installed (Debian fcitx5-frontend-gtk3)"
    exit 0
}
ls /usr/lib/*/fcitx5/libpinyin.so >/dev/null 2>&1 || {
    echo "SKIP: fcitx5's Pinyin is not installed (Debian fcitx5-chinese-addons)"
    exit 0
}

# fcitx5's profile: Pinyin is the input method of its one group.
mkdir -p "$XDG_CONFIG_HOME/fcitx5"
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE

# A session bus, and fcitx5 on it once the display is up.
mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
[ ${#bus[@]} = 2 ] || e2e_fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=${bus[0]}
E2E_PIDS+=("${bus[1]}")
startfcitx() {
    fcitx5 --disable=cloudpinyin,wayland,waylandim,notificationitem,kimpanel \
        >"$E2E_DIR/fcitx5.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_until 150 fcitx5-remote || e2e_fail "fcitx5 did not come up on the session bus"
}
E2E_BEFOREAPP=startfcitx
export GTK_IM_MODULE=fcitx
e2e_start 1280 800

# One click on the mode label: Wubi, then 系统.
e2e_click 20 $(($(e2e_const inputtop) + 25))
sleep 0.5
fcitx5-remote -o
fcitx5-remote -s pinyin
e2e_until 30 bash -c '[ "$(fcitx5-remote)" = 2 ]' || e2e_fail "fcitx5 did not switch on (state $(fcitx5-remote))"
xdotool type --delay 80 nihao
sleep 0.5
xdotool key space
sleep 0.5

# Back to English (the cycle's next after 系统), and the text copied out.
e2e_click 20 $(($(e2e_const inputtop) + 25))
got=$(e2e_heldtext)
[ "$got" = "你好" ] || {
    import -window root "$E2E_DIR/screen.png"
    sed 's/^/  fcitx5: /' "$E2E_DIR/fcitx5.log" >&2
    e2e_fail "the editor holds '$got', not 你好 (screen: $E2E_DIR/screen.png)"
}
e2e_pass
