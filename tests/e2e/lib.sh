# Helpers for end-to-end tests of the real window: Xvfb, openbox, quillarc,
# xdotool for input, ImageMagick for captures, and quillarc-play as the
# oracle. A test sources this file with the build directory as $1:
#
#   . "$(dirname "$0")/lib.sh" "$1"
#   e2e_start                       # display, window manager, program
#   e2e_click 300 90                # input at canvas coordinates; each input
#   e2e_key A                       # is also recorded in $E2E_SESSION for
#   e2e_type 'hello'                # the player
#   e2e_capture "$E2E_DIR/real.png"
#   e2e_play "$E2E_DIR/play.png"    # the recorded session, same size
#   e2e_same "$E2E_DIR/real.png" "$E2E_DIR/play.png"
#   e2e_pass
#
# Key names are the player's (A, 7, Left, Enter, ShiftR, ...).
set -euo pipefail

E2E_BUILD=$(cd "${1:?usage: script BUILD_DIR}" && pwd)
E2E_DIR=$(mktemp -d /tmp/quillarc-e2e.XXXXXX)
E2E_SESSION=$E2E_DIR/session.txt
E2E_WORK=$E2E_DIR/work   # the program's working directory
E2E_PLAYWORK=$E2E_DIR/play
mkdir -p "$E2E_WORK" "$E2E_PLAYWORK"
# Everything the programs keep (the Pinyin words learnt, GTK's recent
# files, caches) goes to a home of the test's own; the program's state
# (stroke dump, save journal) and learnt words stay in the test's folder.
export HOME=$E2E_DIR/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$E2E_DIR/state
export XDG_DATA_HOME=$E2E_DIR/data
mkdir -p "$HOME"
# The desktop's own input method is for the tests that start one.
unset GTK_IM_MODULE
: > "$E2E_SESSION"
E2E_PIDS=()
# A session bus of the test's own, as a desktop session has: the program
# registers its application ID there (a second launch meets the first on
# it, never a program of the user's session), and the daemons it starts
# keep their files in the test's home. The accessibility bridge stays off
# unless a test turns it on (unset NO_AT_BRIDGE).
unset DBUS_SESSION_BUS_ADDRESS
if command -v dbus-daemon >/dev/null; then
    mapfile -t E2E_BUS < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    if [ ${#E2E_BUS[@]} = 2 ]; then
        export DBUS_SESSION_BUS_ADDRESS=${E2E_BUS[0]}
        E2E_PIDS+=("${E2E_BUS[1]}")
    fi
fi
export NO_AT_BRIDGE=1
E2E_POINTER=""
E2E_STARTSIZE=""
# GTK's scale factor (GDK_SCALE): the canvas's size and place in the trace
# are in GTK's pixels, the screen's are this many times as many.
E2E_SCALE=${GDK_SCALE:-1}

e2e_cleanup() {
    local p
    for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # A daemon the session bus started may still write its last files as
    # it goes: once more after a moment.
    if [ "${E2E_KEEP:-}" = "" ]; then
        rm -rf "$E2E_DIR" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_DIR"; }
    fi
}
trap e2e_cleanup EXIT

e2e_fail() {
    echo "FAIL: $*" >&2
    [ -f "$E2E_DIR/app.err" ] && sed 's/^/  app: /' "$E2E_DIR/app.err" >&2
    [ -s "$E2E_DIR/openbox.log" ] && sed 's/^/  openbox: /' "$E2E_DIR/openbox.log" >&2
    E2E_KEEP=1
    echo "  files kept in $E2E_DIR" >&2
    exit 1
}

e2e_pass() { echo "PASS: $(basename "$0")"; }

# The program's own vocabulary, read from the headers the code uses: the
# value of a constant of font/screen.h (bands and cells) or views/keys.h
# (event types, button commands, key codes), e.g. $(e2e_const evfont).
E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
e2e_const() {
    local v
    v=$(sed -n "s/^constexpr [a-z0-9_]* $1 = \([0-9xA-Fa-f]*\);.*/\1/p" \
        "$E2E_SOURCE/font/screen.h" "$E2E_SOURCE/views/keys.h" | head -n 1)
    [ -n "$v" ] || e2e_fail "no constant $1 in font/screen.h or views/keys.h"
    echo $((v))
}

# How a line of the program's trace begins, read from app/trace.h (the
# program writes its trace in the formats there), e.g. $(e2e_trace tracecanvas).
e2e_trace() {
    local v
    v=$(sed -n "s/^constexpr char $1\[\] = \"\(.*\)\";.*/\1/p" "$E2E_SOURCE/app/trace.h" | head -n 1)
    [ -n "$v" ] || e2e_fail "no trace $1 in app/trace.h"
    echo "$v"
}

# A click on the button of a command (evopen, evfont, ...) in the middle of
# the button bar, for a canvas $CANVAS_W wide: twelve buttons, each 5a wide
# at a pitch of 6a, a = width / 72.
e2e_button() {
    local i a
    i=$(($(e2e_const "$1") - $(e2e_const evbutton)))
    a=$((CANVAS_W / 72))
    e2e_click $((6 * a * i + 5 * a / 2)) $((($(e2e_const buttontop) + $(e2e_const buttonbottom)) / 2))
}

# Waits up to $1 tenths of a second for the command to succeed.
e2e_until() {
    local n=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        n=$((n - 1))
        [ "$n" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Starts openbox and waits until it manages windows: its client list is
# set once it has started up, a while after it claims the screen.
e2e_openbox() {
    openbox >>"$E2E_DIR/openbox.log" 2>&1 &
    E2E_WM=$!
    E2E_PIDS+=($E2E_WM)
    e2e_until 100 bash -c "xprop -root _NET_CLIENT_LIST | grep -q WINDOW" ||
        e2e_fail "openbox did not start"
}

# The settings file that starts the window in the player's start-up state
# (the player reads none): stroke style 1, size 300, stroke width 20, Wubi
# with full width, the sentence candidate in cells like the others, new
# texts in GBK with CR LF, maximised, the last event on the status line. E2E_SETTINGS=none starts without a file, =keep with
# the one the test wrote.
e2e_settings() {
    mkdir -p "$XDG_CONFIG_HOME/quillarc"
    cp "$E2E_SOURCE/tests/e2e/startstate.ini" "$XDG_CONFIG_HOME/quillarc/settings.ini"
}

# Starts Xvfb (screen WxH, default 1280x800) as DISPLAY.
e2e_xvfb() {
    local w=${1:-1280} h=${2:-800} n=""
    # Xvfb picks a free display itself and writes its number to the pipe
    # once it listens: no race with another server for the number.
    local pipe="$E2E_DIR/display"
    rm -f "$pipe"
    mkfifo "$pipe"
    # -noreset: a server that resets when its last client leaves (here
    # xdpyinfo) refuses or drops the next one (openbox) for a moment.
    # E2E_XVFB_ARGS: more server options (e.g. "-extension MIT-SHM").
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset ${E2E_XVFB_ARGS:-} 3>"$pipe" \
        >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    read -r -t 20 n <"$pipe" || true
    [ -n "$n" ] || e2e_fail "Xvfb did not start"
    export DISPLAY=:$n
    e2e_until 100 xdpyinfo || e2e_fail "Xvfb did not start"
}

# Starts Xvfb (screen WxH, default 1280x800), openbox and quillarc (with
# E2E_ARGS as its arguments).
e2e_start() {
    local w=${1:-1280} h=${2:-800}
    e2e_xvfb "$w" "$h"
    e2e_openbox
    # E2E_BEFOREAPP: a command run once the window manager is up, before
    # the program starts.
    [ -z "${E2E_BEFOREAPP:-}" ] || $E2E_BEFOREAPP
    # The pointer rests off the canvas, on the title bar.
    xdotool mousemove 1 1
    case ${E2E_SETTINGS:-} in
        none) rm -f "$XDG_CONFIG_HOME/quillarc/settings.ini" ;;
        keep) ;;
        *) e2e_settings ;;
    esac
    # E2E_ARGS: the program's command line.
    # shellcheck disable=SC2086
    (cd "$E2E_WORK" && exec env QUILLARC_TRACE=1 "$E2E_BUILD/quillarc" ${E2E_ARGS:-}) \
        >"$E2E_DIR/app.out" 2>"$E2E_DIR/app.err" &
    E2E_APP=$!
    E2E_PIDS+=($E2E_APP)
    e2e_until 100 grep -q "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err" || e2e_fail "no window"
    # Wait for the maximised size. A loaded machine may start the program
    # before the window manager maximises it; the player then replays the
    # same start size and size change.
    local maxed="grep '$(e2e_trace tracecanvas)' '$E2E_DIR/app.err' | tail -n 1 | grep -q 'canvas $((w / E2E_SCALE))x'"
    if ! e2e_until 50 bash -c "$maxed"; then
        # A window manager that went away leaves the window as it is:
        # start another, which takes the window over, and ask again.
        if ! kill -0 "$E2E_WM" 2>/dev/null; then
            echo "openbox exited; starting it again" >&2
            e2e_openbox
        fi
        e2e_until 30 wmctrl -r '字符飞行程序' -b add,maximized_vert,maximized_horz || true
        e2e_until 50 bash -c "$maxed" || e2e_fail "the window was not maximised"
    fi
    sleep 0.3
    local first=1 line
    while read -r line; do
        [[ $line =~ canvas\ ([0-9]+)x([0-9]+) ]] || continue
        if [ $first = 1 ]; then
            E2E_STARTSIZE="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
            first=0
        else
            e2e_record "resize ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
        fi
    done < <(grep "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err")
    e2e_where
}

# Reads the canvas's place on the screen from the program's last trace.
e2e_where() {
    local line
    line=$(grep "$(e2e_trace tracecanvas)" "$E2E_DIR/app.err" | tail -n 1)
    [[ $line =~ canvas\ ([0-9]+)x([0-9]+)\ at\ (-?[0-9]+),(-?[0-9]+) ]] || e2e_fail "bad trace: $line"
    CANVAS_W=${BASH_REMATCH[1]}
    CANVAS_H=${BASH_REMATCH[2]}
    CANVAS_X=${BASH_REMATCH[3]}
    CANVAS_Y=${BASH_REMATCH[4]}
}

e2e_window() { xdotool search --name '字符飞行程序' | head -n 1; }

# Lets the program take in the input and the repaint thread show it.
e2e_settle() { sleep "${1:-0.4}"; }

e2e_record() { printf '%s\n' "$*" >>"$E2E_SESSION"; }

# The pointer to canvas point X Y (a move event when it moves).
e2e_move() {
    local held=${3:-}
    if [ "$E2E_POINTER" != "$1 $2" ]; then
        xdotool mousemove $(((CANVAS_X + $1) * E2E_SCALE)) $(((CANVAS_Y + $2) * E2E_SCALE))
        E2E_POINTER="$1 $2"
        e2e_record "move $1 $2 $held"
    fi
}

e2e_click() {
    e2e_move "$1" "$2"
    xdotool click 1
    e2e_record "click $1 $2"
    e2e_settle 0.15
}

# X key names of the player's key names.
e2e_xkey() {
    case $1 in
        [A-Z]) echo "${1,,}" ;;
        [0-9]) echo "$1" ;;
        Left | Right | Up | Down | Home | End | Delete | Escape | Tab | Insert) echo "$1" ;;
        PageUp) echo Prior ;;
        PageDown) echo Next ;;
        Enter) echo Return ;;
        Backspace) echo BackSpace ;;
        Space) echo space ;;
        ShiftL) echo Shift_L ;;
        ShiftR) echo 62 ;;   # by keycode: the right Shift alone
        F[0-9] | F1[0-2]) echo "$1" ;;
        *) e2e_fail "no X key for $1" ;;
    esac
}

# e2e_key NAME [shift] [ctrl]
e2e_key() {
    local k mods=""
    k=$(e2e_xkey "$1")
    case " ${*:2} " in *" ctrl "*) mods="ctrl+" ;; esac
    case " ${*:2} " in *" shift "*) mods="${mods}shift+" ;; esac
    xdotool key --delay 40 "$mods$k"
    e2e_record "key $*"
    e2e_settle 0.1
}

# Text typed on the keyboard (ASCII letters, digits, punctuation; a line
# feed is the Enter key).
e2e_type() {
    local rest=$1 part
    while :; do
        part=${rest%%$'\n'*}
        if [ -n "$part" ]; then
            xdotool type --delay 40 -- "$part"
            e2e_record "type $part"
        fi
        [ "$part" != "$rest" ] || break
        rest=${rest#*$'\n'}
        xdotool key --delay 40 Return
        e2e_record "key Enter"
    done
    e2e_settle 0.2
}

# A file dialog with the title $1 appears; the path $2 is typed into its
# location entry (Ctrl+L opens it in the Open dialog, the Save dialog has its
# name entry focused) and Return pressed, once more if the first one only
# took the entry's completion.
e2e_dialog() {
    e2e_until 100 xdotool search --name "^$1\$" || e2e_fail "no dialog $1"
    sleep 0.5
    xdotool key ctrl+l
    sleep 0.3
    xdotool type --delay 30 -- "$2"
    sleep 0.5
    xdotool key Return
    if ! e2e_until 30 bash -c "! xdotool search --name '^$1\$'"; then
        xdotool key Return
        e2e_until 70 bash -c "! xdotool search --name '^$1\$'" || {
            import -window root "$E2E_DIR/dialog.png"
            e2e_fail "dialog $1 stays open (screen: $E2E_DIR/dialog.png)"
        }
    fi
    e2e_settle
}

# The text as the editor holds it, through select-all and 复制.
e2e_heldtext() {
    xdotool windowactivate --sync "$(e2e_window)" 2>/dev/null || true
    xdotool key ctrl+a
    sleep 0.2
    e2e_button evcopy
    xclip -selection clipboard -o 2>/dev/null || true
}

# The question $1 (its text, which is also its window's title) comes, and
# the key $2 answers it (Escape, Return, alt+n, ...).
e2e_answer() {
    local q="^$1\$" box
    e2e_until 100 xdotool search --name "$q" || e2e_fail "no question $1"
    box=$(xdotool search --name "$q" | head -n 1)
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key "$2"
    e2e_until 50 bash -c "! xdotool search --name '$q'" || e2e_fail "the question $1 stays after $2"
}

# Writes the canvas area of the screen.
e2e_capture() {
    e2e_settle
    local s=$E2E_SCALE
    import -window root -crop "$((CANVAS_W * s))x$((CANVAS_H * s))+$((CANVAS_X * s))+$((CANVAS_Y * s))" +repage \
        -type TrueColor "png24:$1" || e2e_fail "capture failed"
}

# Runs the recorded session (plus any extra script lines on standard input)
# in quillarc-play at the same size and writes its picture.
e2e_play() {
    local out=$1
    { echo "size $E2E_STARTSIZE"; cat "$E2E_SESSION"; echo "wait 200"; echo "shot $out"; } \
        >"$E2E_DIR/play-script.txt"
    (cd "$E2E_PLAYWORK" && "$E2E_BUILD/quillarc-play" "$E2E_DIR/play-script.txt") ||
        e2e_fail "quillarc-play failed on $E2E_DIR/play-script.txt"
}

# Fails unless the two pictures are identical pixel for pixel.
e2e_same() {
    local ae
    ae=$(compare -metric AE "$1" "$2" "$E2E_DIR/diff.png" 2>&1 || true)
    [ "$ae" = "0" ] || e2e_fail "$1 and $2 differ in $ae pixels (diff: $E2E_DIR/diff.png)"
}

# The colour of canvas pixel X Y in a picture, as #RRGGBB.
e2e_pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | sed 's/^/#/' | cut -c1-7
}

# Prints the status line after the recorded session, as quillarc-play sees it.
e2e_status() {
    { echo "size $E2E_STARTSIZE"; cat "$E2E_SESSION"; echo "status"; } >"$E2E_DIR/status-script.txt"
    (cd "$E2E_PLAYWORK" && "$E2E_BUILD/quillarc-play" "$E2E_DIR/status-script.txt") ||
        e2e_fail "quillarc-play failed on $E2E_DIR/status-script.txt"
}

# Fails unless the real window shows what quillarc-play draws for the
# session so far; $1 names the pictures.
e2e_check() {
    e2e_capture "$E2E_DIR/$1-real.png"
    e2e_play "$E2E_DIR/$1-play.png"
    e2e_same "$E2E_DIR/$1-real.png" "$E2E_DIR/$1-play.png"
}
