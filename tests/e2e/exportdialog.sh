#!/usr/bin/env bash
# The window's export dialog, its widgets set one by one as a user sets
# them (tests/gtk/exportdialog_test.cpp), on a display of the test's own.
. "$(dirname "$0")/lib.sh" "$1"

e2e_xvfb
"$E2E_BUILD/quillarc_gtktests" || e2e_fail "the export dialog's tests failed"
e2e_pass
