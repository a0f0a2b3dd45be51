// The keyboard's commands: one table of the shortcut keys, each running a
// button's command in the program or one of the desktop's own (the window's
// menu, the export, the About box, quitting). The keyboard (app/keyboard.h)
// looks every key press up here first, so that a shortcut never reaches
// the text; the window and its keyboard-shortcuts window read the same
// table.
#pragma once

#include <cstddef>
#include <cstdint>

struct keydef;
struct amybitmapwin;

// What only the desktop can do.
enum class deskcommand {
    none,
    quit,  // closes the window, with the close guard's question
    exportdialog,
    about,
    menu,       // opens the window's menu
    shortcuts,  // the keyboard-shortcuts window
    nextfocus,  // moves the keyboard focus on (out of the canvas)
};

struct shortcut {
    const char* key;  // the key table's name ("O", "F5", "Slash")
    bool ctrl;
    bool shift;         // either Shift key
    int32_t command;    // the button's command (evopen, ...), or 0
    deskcommand desk;   // the desktop's command when command is 0
    const char* accel;  // the key as GTK writes an accelerator
    const char* what;   // what it does, in UTF-8, for the shortcuts window
    bool alt = false;   // with Alt held
};

extern const shortcut shortcuts[];
extern const size_t shortcutcount;

// The shortcut of a key pressed with these modifiers, or null.
const shortcut* findshortcut(const keydef* key, bool ctrl, bool shift, bool alt = false);

// Runs a shortcut's command in the program (a button's command, as the
// button runs it, under the canvas lock) and returns deskcommand::none, or
// returns the desktop's command for the desktop to run.
deskcommand runshortcut(amybitmapwin& win, const shortcut& s);
