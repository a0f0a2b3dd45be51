// GNOME's keyboard-shortcuts window (F1, Ctrl+?): the shortcut table of
// app/shortcuts.h and the editor's own keys.
#pragma once

struct gtkshell;

void showshortcuts(gtkshell& shell);
