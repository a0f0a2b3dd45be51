#include "app/gtkinput.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/gtkeditmenu.h"
#include "app/gtkshell.h"
#include "app/gtkwindow.h"
#include "app/keyboard.h"
#include "editor/editview.h"
#include "editor/encoding.h"
#include "font/gbk.h"
#include "ime/pyinput.h"
#include "views/keys.h"

namespace {

// A file dropped on the window, opened once the drop is over (the
// question about a changed text is modal).
struct droppedfile {
    gtkshell* shell;
    std::string path;
};

gboolean opendropped(gpointer data) {
    std::unique_ptr<droppedfile> d(static_cast<droppedfile*>(data));
    gtkshell& shell = *d->shell;
    if (!shell.ready() || !shell.dialog->editor) return G_SOURCE_REMOVE;
    shell.use();
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->editor->dropfile(d->path);
    return G_SOURCE_REMOVE;
}

void ondragdata(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                gpointer user) {
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    // The first local file among the URIs.
    for (gchar** u = uris; *u; u++) {
        if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
            g_idle_add(opendropped, new droppedfile{&shellof(user), path});
            g_free(path);
            break;
        }
    }
    g_strfreev(uris);
}

// What the desktop's input method commits: the same UTF-8 to GBK path as a
// paste ("□" for what GBK cannot hold), typed byte by byte.
void onimcommit(GtkIMContext*, const gchar* text, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready() || !text) return;
    shell.use();
    holdcanvas hold(shell.dialog->window.lock);
    int32_t replaced = 0;
    for (unsigned char b : utf8togbk(text, badbytes::replace, &replaced))
        shell.dialog->window.onchar(b, 1, 0);
}

// What it composes is shown in the input line.
void onimpreedit(GtkIMContext* im, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready() || !shell.dialog->inputline) return;
    gchar* text = nullptr;
    gtk_im_context_get_preedit_string(im, &text, nullptr, nullptr);
    shell.use();
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->inputline->preedit = utf8togbk(text ? text : "", badbytes::drop);
    shell.dialog->inputline->draw();
    g_free(text);
}

// The editor's cursor on the canvas, for the candidate window.
void placeim(gtkshell& shell) {
    const editview* e = shell.dialog->editor;
    if (!e) return;
    GdkRectangle r{e->port.left + e->column * e->charwidth,
                   e->port.top + (e->line - e->firstline) * e->lineheight, e->charwidth,
                   e->lineheight};
    gtk_im_context_set_cursor_location(shell.im, &r);
}

bool wantsim(const gtkshell& shell) {
    return shell.im && shell.ready() && shell.dialog->inputline &&
           shell.dialog->inputline->mode == modesystem && shell.canvaswidget &&
           gtk_widget_has_focus(shell.canvaswidget);
}

int32_t mouseflags(guint state, bool held) {
    return (held ? 1 : 0) | ((state & GDK_SHIFT_MASK) ? 4 : 0) |
           ((state & GDK_CONTROL_MASK) ? 8 : 0);
}

}  // namespace

const keydef* keyforgdk(guint keyval) {
    // A printable ASCII key value is the character it types: the key that
    // types it, with or without Shift.
    if (keyval >= 0x20 && keyval <= 0x7E) {
        bool shift = false;
        return keyfortyping(char(keyval), shift);
    }
    // GDK's key values are the X key symbols; Shift+Tab is Tab.
    if (keyval == GDK_KEY_ISO_Left_Tab) keyval = GDK_KEY_Tab;
    return findkeysym(keyval);
}

gboolean onkeypress(GtkWidget*, GdkEventKey* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return TRUE;
    syncim(shell);
    if (shell.imattached && gtk_im_context_filter_keypress(shell.im, e)) return TRUE;
    keyboard& keys = shell.desktop.keys;
    const keydef* k = keyforgdk(e->keyval);
    uint32_t typed = gdk_keyval_to_unicode(e->keyval);
    if (k || typed) shell.use();
    int32_t scan = int32_t(e->hardware_keycode) - 8;
    // The event's modifier state is the truth for Ctrl; the left Shift key
    // is told apart from the right one by tracking.
    bool ctrl = (e->state & GDK_CONTROL_MASK) != 0;
    bool shift = (e->state & GDK_SHIFT_MASK) != 0;
    bool left = keys.leftshiftstate() < 0 && shift;
    bool alt = (e->state & GDK_MOD1_MASK) != 0;
    keys.setmodifiers(ctrl, left, shift, alt);
    // Alt with a key is the desktop's (the window's mnemonics), never text,
    // unless it is one of the program's shortcuts.
    if (alt && !findshortcut(k, ctrl, shift, true)) return FALSE;
    if (k)
        rundeskcommand(shell, keys.press(shell.dialog->window, k, scan, typed));
    else if (typed)
        keys.typeonly(shell.dialog->window, typed);
    // The key may have changed the mode.
    syncim(shell);
    return TRUE;
}

gboolean onkeyrelease(GtkWidget*, GdkEventKey* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (shell.imattached && gtk_im_context_filter_keypress(shell.im, e)) return TRUE;
    if (const keydef* k = keyforgdk(e->keyval))
        shell.desktop.keys.release(k, int32_t(e->hardware_keycode) - 8);
    return TRUE;
}

gboolean onfocusout(GtkWidget*, GdkEventFocus*, gpointer data) {
    shellof(data).desktop.keys.releaseall();
    syncim(shellof(data));
    return FALSE;
}

gboolean onfocusin(GtkWidget*, GdkEventFocus*, gpointer data) {
    syncim(shellof(data));
    return FALSE;
}

gboolean onbuttonpress(GtkWidget* w, GdkEventButton* e, gpointer data) {
    gtkshell& shell = shellof(data);
    gtk_widget_grab_focus(w);
    if (!shell.ready()) return TRUE;
    // The second and third press of a quick series come as events of their
    // own, after the presses themselves.
    int32_t series = e->type == GDK_2BUTTON_PRESS   ? mousedoubleclick
                     : e->type == GDK_3BUTTON_PRESS ? mousetripleclick
                                                    : 0;
    if (series && e->button == GDK_BUTTON_PRIMARY) {
        shell.use();
        shell.dialog->window.onlbuttondown(mouseflags(e->state, true) | series,
                                           int32_t(floor(e->x)), int32_t(floor(e->y)));
        return TRUE;
    }
    if (e->type != GDK_BUTTON_PRESS) return TRUE;
    if (e->button == GDK_BUTTON_MIDDLE) middleclickpaste(shell, int(floor(e->x)), int(floor(e->y)));
    if (e->button == GDK_BUTTON_SECONDARY) popupeditmenu(shell, e);
    if (e->button != GDK_BUTTON_PRIMARY) return TRUE;
    shell.use();
    shell.dialog->window.onlbuttondown(mouseflags(e->state, true), int32_t(floor(e->x)),
                                       int32_t(floor(e->y)));
    // A click on the mode label may have changed the mode.
    syncim(shell);
    return TRUE;
}

gboolean onmotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return TRUE;
    shell.use();
    shell.dialog->window.onmousemove(mouseflags(e->state, (e->state & GDK_BUTTON1_MASK) != 0),
                                     int32_t(floor(e->x)), int32_t(floor(e->y)));
    return TRUE;
}

gboolean onscroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return TRUE;
    // Smooth deltas are summed to whole notches; y grows downwards.
    double& pending = shell.pendingscroll;
    int notches = 0;
    if (e->direction == GDK_SCROLL_UP) notches = 1;
    if (e->direction == GDK_SCROLL_DOWN) notches = -1;
    if (e->direction == GDK_SCROLL_SMOOTH) {
        pending -= e->delta_y;
        notches = int(pending);
        pending -= notches;
    }
    if (notches) shell.use();
    for (int i = 0; i < std::abs(notches); i++)
        shell.dialog->window.onmousewheel(mouseflags(e->state, false), notches > 0 ? 120 : -120,
                                          int32_t(floor(e->x_root)), int32_t(floor(e->y_root)));
    return TRUE;
}

void acceptdrops(gtkshell& shell, GtkWidget* w) {
    gtk_drag_dest_set(w, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(w);
    g_signal_connect(w, "drag-data-received", G_CALLBACK(ondragdata), &shell);
}

void buildim(gtkshell& shell) {
    const char* module = getenv("GTK_IM_MODULE");
    if (!module || !*module || strcmp(module, "gtk-im-context-simple") == 0 ||
        strcmp(module, "simple") == 0)
        return;
    shell.im = gtk_im_multicontext_new();
    g_signal_connect(shell.im, "commit", G_CALLBACK(onimcommit), &shell);
    g_signal_connect(shell.im, "preedit-changed", G_CALLBACK(onimpreedit), &shell);
}

void syncim(gtkshell& shell) {
    if (!shell.im) return;
    bool want = wantsim(shell);
    if (want && !shell.imattached) {
        gtk_im_context_set_client_window(shell.im, gtk_widget_get_window(shell.canvaswidget));
        gtk_im_context_focus_in(shell.im);
        shell.imattached = true;
    } else if (!want && shell.imattached) {
        gtk_im_context_focus_out(shell.im);
        gtk_im_context_reset(shell.im);
        gtk_im_context_set_client_window(shell.im, nullptr);
        shell.imattached = false;
        if (shell.ready() && shell.dialog->inputline && !shell.dialog->inputline->preedit.empty()) {
            holdcanvas hold(shell.dialog->window.lock);
            shell.dialog->inputline->preedit.clear();
            shell.dialog->inputline->draw();
            shell.use();
        }
    }
    if (shell.imattached) placeim(shell);
}
