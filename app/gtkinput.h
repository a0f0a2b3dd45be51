// The canvas widget's input: GDK's keys and mouse events turned into the
// program's (app/keyboard.h, views/keys.h), each handler's data the shell.
#pragma once

#include <gtk/gtk.h>

struct keydef;
struct gtkshell;

// The key of a GDK key value, or null.
const keydef* keyforgdk(guint keyval);

gboolean onkeypress(GtkWidget*, GdkEventKey* e, gpointer data);
gboolean onkeyrelease(GtkWidget*, GdkEventKey* e, gpointer data);
gboolean onfocusout(GtkWidget*, GdkEventFocus*, gpointer data);
gboolean onbuttonpress(GtkWidget* w, GdkEventButton* e, gpointer data);
gboolean onmotion(GtkWidget*, GdkEventMotion* e, gpointer data);
gboolean onscroll(GtkWidget*, GdkEventScroll* e, gpointer data);
// Files dropped on w (text/uri-list) open in the editor as 读入 opens
// them, the first local one of a drop.
void acceptdrops(gtkshell& shell, GtkWidget* w);
