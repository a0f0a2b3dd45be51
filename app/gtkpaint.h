// Painting the canvas widget, the redraw queue, and the periodic repaint
// that parks the canvas once the program has been left alone.
#pragma once

#include <gtk/gtk.h>

// The canvas widget's "draw" handler; data is the shell.
gboolean ondraw(GtkWidget* widget, cairo_t* cr, gpointer data);
// Starts the periodic repaint (every 100 ms on the UI thread): paints what
// changed since the last paint, else parks the canvas when it has gone
// unused for `idlepark`.
void startrepaints(struct gtkshell& shell);
