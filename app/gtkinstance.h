// The program as a GtkApplication: one running instance per application
// ID on the session bus, the files later launches hand to it, and the
// logout inhibitor held while the text is changed.
//
// The first launch owns the ID: it builds the program record and the
// window and runs until the window closes. A later launch builds nothing:
// it hands its file to the running instance (which opens it in its one
// window, after the question about a changed text, as 读入 would) or,
// without a file, asks it to show its window, and ends. The program record
// is one per process (app/quillarcdlg.h), so there is never a second
// window. Without a session bus every launch runs on its own.
#pragma once

#include <string>

struct gtkshell;

// The ID on the bus: org.quillarc.Quillarc, or QUILLARC_APP_ID when set
// (so that tests and a developer's copy never meet the user's program).
// Empty when the variable is not a valid ID: the message is printed and
// the program then runs without meeting any other launch.
std::string applicationid();

// Runs the program as the application with that ID. file: the URI of the
// file named on the command line, or empty. Returns the exit status of a
// launch that handed its request on; the first launch ends the process
// after its window closes.
int runinstance(gtkshell& shell, const std::string& id, const std::string& file);

// Called with the title check: logout is inhibited while the text is
// changed and no longer once it is not; the next file a later launch
// handed over opens once no question or dialog is open.
void followtext(gtkshell& shell, bool changed);
