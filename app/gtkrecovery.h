// The recovery file on the desktop (editor/recovery.h): the timer that
// writes it, the signals that end the program after writing it, the offer
// of an earlier run's text once the window is up, and its removal on a
// clean quit.
#pragma once

struct gtkshell;

// Once the program record is up: SIGTERM, SIGHUP and SIGINT write the
// changed text and end the program; the timer starts; the files of earlier
// runs are offered once the window is on the screen and the file named on
// the command line has been opened.
void startrecovery(gtkshell& shell);
// The window closed after its question: the file goes.
void endrecovery(gtkshell& shell);
