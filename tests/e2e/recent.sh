#!/usr/bin/env bash
# Every file opened or saved goes into GTK's recent files under the name
# actually read or written: the file named on the command line, and a file
# saved as "letter" that the text-file filter wrote as letter.txt.
. "$(dirname "$0")/lib.sh" "$1"

START=$E2E_DIR/start.txt
printf 'recent\r\n' >"$START"
E2E_ARGS=$START
e2e_start 1280 800
XBEL=$XDG_DATA_HOME/recently-used.xbel
recorded() { grep -q "href=\"file://$1\"" "$XBEL"; }

e2e_until 50 recorded "$START" || e2e_fail "the file opened at start is not among the recent files"

e2e_key ShiftR   # English
e2e_type 'more'
e2e_button evsaveas
e2e_dialog 另存为 "$E2E_DIR/letter"
[ -f "$E2E_DIR/letter.txt" ] || e2e_fail "saving as letter did not write letter.txt"
e2e_until 50 recorded "$E2E_DIR/letter.txt" || e2e_fail "letter.txt is not among the recent files"
! recorded "$E2E_DIR/letter" || e2e_fail "the name never written (letter) is among the recent files"
e2e_pass
