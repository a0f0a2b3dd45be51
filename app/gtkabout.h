// The About box of the window menu.
#pragma once

#include <gtk/gtk.h>

// The menu entry's "activate" handler; data is the shell.
void showabout(GtkWidget*, gpointer data);
