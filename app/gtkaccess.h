// The canvas as assistive technologies (screen readers, AT-SPI) see it:
// the canvas widget's accessible object exposes the editor as a text with
// its caret and selection that can also be edited (AtkText,
// AtkEditableText), and has children for the twelve buttons (push buttons
// whose action runs the button's command), the status line, the input
// line's mode label and the candidates on show. Once GTK has made the
// object, every event of the window and every paint of the canvas are
// followed by telling it what changed in the editor.
#pragma once

#include <gtk/gtk.h>

struct gtkshell;

// The canvas widget: a drawing area whose accessible object is the one
// above, over shell's program.
GtkWidget* newaccessiblecanvas(gtkshell& shell);
