// The editor's menu on a right click: 复制, 粘贴, 剪切, 全选, 撤销, 重做, as
// GTK editors have it; and the middle click that pastes the PRIMARY
// selection.
#pragma once

#include <gtk/gtk.h>

struct gtkshell;

// Pops the menu up at the pointer of the button event e.
void popupeditmenu(gtkshell& shell, GdkEventButton* e);
// The PRIMARY selection pasted at canvas point (x, y) when it lies in the
// editor.
void middleclickpaste(gtkshell& shell, int x, int y);
