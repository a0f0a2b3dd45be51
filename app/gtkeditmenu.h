// The editor's menu on a right click: 复制, 粘贴, 剪切, 全选, 撤销, 重做, as
// GTK editors have it, then 写字; and the middle click that pastes the
// PRIMARY selection.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

struct gtkshell;

// Runs a command of the window (views/keys.h) chosen in a menu, as its
// key runs it, traced as coming from `from`.
void runmenucommand(gtkshell& shell, int32_t command, const char* from);
// Pops the menu up at the pointer of the button event e.
void popupeditmenu(gtkshell& shell, GdkEventButton* e);
// The PRIMARY selection pasted at canvas point (x, y) when it lies in the
// editor.
void middleclickpaste(gtkshell& shell, int x, int y);
