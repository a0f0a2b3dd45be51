// The main window: its header bar and menu, the canvas widget, and the
// start-up and layout that follow the window's size.
#pragma once

struct gtkshell;
struct gtkcanvasstore;

// Starts making the canvas's memory for the size of the maximised window.
void preparecanvas(gtkcanvasstore& store);
// Builds the window and its widgets over shell's program and shows it,
// maximised; start-up follows once it has its size.
void buildwindow(gtkshell& shell);
