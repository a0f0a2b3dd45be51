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
gboolean onfocusin(GtkWidget*, GdkEventFocus*, gpointer data);
gboolean onbuttonpress(GtkWidget* w, GdkEventButton* e, gpointer data);
gboolean onmotion(GtkWidget*, GdkEventMotion* e, gpointer data);
gboolean onscroll(GtkWidget*, GdkEventScroll* e, gpointer data);
// Files dropped on w (text/uri-list) open in the editor as 读入 opens
// them, the first local one of a drop.
void acceptdrops(gtkshell& shell, GtkWidget* w);

// The desktop's input method (a GtkIMMulticontext) for the canvas widget:
// offered to the input line as its mode modesystem when the desktop names
// one (GTK_IM_MODULE other than GTK's own simple one).
void buildim(gtkshell& shell);
// Attaches the input method to the canvas while the input line is in that
// mode and the canvas has the focus, and detaches it otherwise; and places
// its candidate window at the editor's cursor.
void syncim(gtkshell& shell);
