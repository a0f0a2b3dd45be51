// The main window: its header bar and menu, the canvas widget, and the
// start-up and layout that follow the window's size.
#pragma once

#include "app/shortcuts.h"

struct gtkshell;
struct gtkcanvasstore;

// Starts making the canvas's memory for the size of the maximised window.
void preparecanvas(gtkcanvasstore& store);
// Builds the window and its widgets over shell's program and shows it,
// maximised, as the application's window; start-up follows once it has
// its size.
void buildwindow(gtkshell& shell);
// Writes the settings file when the program's settings differ from what
// it holds (at every check while running, and at exit).
void savesettings(gtkshell& shell);
// Runs a desktop command of a shortcut (app/shortcuts.h); none does
// nothing.
void rundeskcommand(gtkshell& shell, deskcommand c);
// Closes the window as its close button does: after the close guard's
// question when the text is changed.
void closewindow(gtkshell& shell);
