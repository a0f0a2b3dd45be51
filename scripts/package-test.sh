#!/usr/bin/env bash
# Builds the Debian source and binary packages and checks them as a Debian
# maintainer would: lintian (-I -E --pedantic; any error or warning fails,
# info tags are only shown) and the hardening of every program (readelf:
# BIND_NOW, the stack protector, fortified functions). Then installs the
# package as a user would (dpkg -i, then apt-get install -f for its
# dependencies) and checks the installed program: its files, the desktop
# entry (desktop-file-validate), the AppStream metainfo (appstreamcli
# validate --pedantic), every manual page (man -l), --version of the tools,
# an export, and the installed quillarc started under Xvfb with a file to
# open, its window found and its picture checked. A package that was not
# installed before is removed again at the end. Usage: scripts/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
deb=$(scripts/package.sh build-package | tail -n 1)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Installed-Size Depends
version=$(dpkg-deb --field "$deb" Version)
appid=org.quillarc.Quillarc
tooldir=/usr/libexec/quillarc

work=$(mktemp -d /tmp/quillarc-package.XXXXXX)
pids=()
was_installed=0
dpkg-query -W -f='${Status}' quillarc 2>/dev/null | grep -q "ok installed" && was_installed=1
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    if [ $was_installed = 0 ]; then $sudo dpkg -r quillarc >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# lintian on the source and the binary packages.
lintian -I -E --pedantic "${deb%/*}/quillarc_${version}_"*.changes "${deb%/*}/quillarc_$version.dsc" \
    2>/dev/null >"$work/lintian.txt" || true
cat "$work/lintian.txt"
! grep -q '^[EW]: ' "$work/lintian.txt" || fail "lintian reports errors or warnings"
echo "lintian: $(grep -c "^[A-Z]: " "$work/lintian.txt" || true) tags, none an error or a warning"

# The hardening of every program and of the core's library, as readelf
# sees them in the package; the programs link the system libstdc++.
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
core=("$work"/deb/usr/lib/*/quillarc/libquillarc.so.*.*)
[ -f "${core[0]}" ] || fail "the core's library is missing"
for f in "$work"/deb/usr/bin/* "$work/deb$tooldir"/* "${core[@]}"; do
    name=${f#"$work/deb"}
    readelf -d "$f" >"$work/dynamic.txt"
    readelf -sW --dyn-syms "$f" >"$work/syms.txt"
    grep -q 'BIND_NOW' "$work/dynamic.txt" || fail "$name is not linked with -z now"
    readelf -lW "$f" | grep -q GNU_RELRO || fail "$name has no RELRO"
    grep -q ' __stack_chk_fail' "$work/syms.txt" || fail "$name has no stack protector"
    grep -Eq ' __[a-z_]+_chk(@| )' "$work/syms.txt" || fail "$name calls no fortified functions"
    grep -q 'NEEDED.*libstdc++' "$work/dynamic.txt" || fail "$name does not link the system libstdc++"
    case $name in
        *.so.*) ;;
        *) grep -q 'FLAGS_1.*PIE' "$work/dynamic.txt" || fail "$name is not a PIE"
           grep -q 'NEEDED.*libquillarc' "$work/dynamic.txt" || fail "$name does not link the core's library" ;;
    esac
done
echo "hardening: BIND_NOW, RELRO, stack protector and fortified functions in every program and in ${core[0]##*/}"

if ! $sudo dpkg -i "$deb"; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -f -y -qq
fi
dpkg-query -W -f='${Status}\n' quillarc | grep -q "ok installed" || fail "not installed"

# The files.
for f in /usr/bin/quillarc /usr/bin/quillarc-export $tooldir/quillarc-play $tooldir/quillarc-font; do
    [ -x "$f" ] || fail "$f missing"
done
for f in /usr/bin/quillarc-play /usr/bin/quillarc-font; do
    [ ! -e "$f" ] || fail "$f is in the user's PATH"
done
for f in /usr/lib/*/quillarc/libquillarc.so.* \
         /usr/share/applications/$appid.desktop \
         /usr/share/metainfo/$appid.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/quillarc.svg \
         /usr/share/icons/hicolor/48x48/apps/quillarc.png \
         /usr/share/icons/hicolor/256x256/apps/quillarc.png \
         /usr/share/doc/quillarc/copyright \
         /usr/share/doc/quillarc/changelog.gz \
         /usr/share/doc/quillarc/licenses/ARPHICPL.TXT.gz; do
    [ -s "$f" ] || fail "$f missing"
done
desktop-file-validate /usr/share/applications/$appid.desktop || fail "the desktop entry is not valid"
grep -qx 'MimeType=text/plain;' /usr/share/applications/$appid.desktop || fail "the desktop entry opens no text/plain"
appstreamcli validate --pedantic --no-net /usr/share/metainfo/$appid.metainfo.xml ||
    fail "the AppStream metainfo is not valid"
grep -q "<release version=\"$version\"" /usr/share/metainfo/$appid.metainfo.xml ||
    fail "the AppStream metainfo has no release $version"
# Declared, not claimed: which program GIO picks when the system sets no default.
gio mime text/plain 2>/dev/null || true
for program in quillarc quillarc-export quillarc-play quillarc-font; do
    page=/usr/share/man/man1/$program.1.gz
    [ -s "$page" ] || fail "$page missing"
    MANWIDTH=80 man -l "$page" 2>"$work/man.err" | grep -q "^NAME" || fail "man -l $page shows nothing"
    [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
done
for program in /usr/bin/quillarc-export $tooldir/quillarc-play $tooldir/quillarc-font; do
    [ "$($program --version)" = "${program##*/} $version" ] || fail "$program --version"
    $program --help | grep -q "^usage: ${program##*/}" || fail "$program --help"
done

# An export with the installed program.
/usr/bin/quillarc-export -q --size 64x64 --fps 2 --part out '一' "$work/one.gif" || fail "export failed"
[ "$(head -c 6 "$work/one.gif")" = GIF89a ] || fail "the export is not a GIF"

# The installed program under Xvfb, with a file to open at start.
n=
for n in $(seq 211 299); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# openbox sets its client list once it has started up and manages windows.
for _ in $(seq 100); do xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q WINDOW && break; sleep 0.1; done
printf 'flying strokes\r\n' > "$work/hello.txt"
# A home of its own, with the settings that start the window as the player
# starts, and an application ID of its own: a quillarc running in the
# caller's session is never handed the file.
mkdir -p "$work/home/.config/quillarc"
cp tests/e2e/startstate.ini "$work/home/.config/quillarc/settings.ini"
(cd "$work" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" \
    XDG_CACHE_HOME="$work/home/.cache" QUILLARC_APP_ID="org.quillarc.Quillarc.PackageTest$$" \
    QUILLARC_TRACE=1 /usr/bin/quillarc "$work/hello.txt") \
    >"$work/app.out" 2>"$work/app.err" &
pids+=($!)
window=
for _ in $(seq 100); do
    window=$(xdotool search --name '字符飞行程序' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the installed program showed no window"
maximised() {
    for _ in $(seq 100); do grep -q "quillarc: canvas 1280x" "$work/app.err" && return 0; sleep 0.1; done
    return 1
}
# A window mapped while the window manager was still starting stays as it
# is: ask again.
maximised || { wmctrl -r '字符飞行程序' -b add,maximized_vert,maximized_horz || true; maximised; } || true
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 1000 ] && [ "$HEIGHT" -ge 600 ] || fail "the window is ${WIDTH}x$HEIGHT, not maximised"
# The picture: the yellow ground, and the file's text in the editor, which
# the player shows the same way after opening the same file.
line=$(grep "quillarc: canvas" "$work/app.err" | tail -n 1)
[[ $line =~ canvas\ ([0-9]+)x([0-9]+)\ at\ ([0-9]+),([0-9]+) ]] || fail "no canvas trace: $line"
cw=${BASH_REMATCH[1]} ch=${BASH_REMATCH[2]} cx=${BASH_REMATCH[3]} cy=${BASH_REMATCH[4]}
import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage -type TrueColor "png24:$work/real.png"
[ "$(convert "$work/real.png" -format '%[hex:p{1270,100}]' info: | cut -c1-6)" = FFFF00 ] ||
    fail "the canvas is not the program's picture"
printf 'size %s %s\nopen %s\nclick 42 95\nwait 300\nshot %s\n' "$cw" "$ch" "$work/hello.txt" \
    "$work/play.png" | $tooldir/quillarc-play
# Below the status line (which reports the player's click) the pictures agree.
convert "$work/real.png" -crop "${cw}x$((ch - 126))+0+126" +repage "$work/real-body.png"
convert "$work/play.png" -crop "${cw}x$((ch - 126))+0+126" +repage "$work/play-body.png"
[ "$(compare -metric AE "$work/real-body.png" "$work/play-body.png" null: 2>&1)" = 0 ] ||
    fail "the file given at start is not shown as the player shows it opened"
echo "PASS: package"
