#include "app/gtkwindow.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "app/gtkabout.h"
#include "app/gtkaccess.h"
#include "app/gtkeditmenu.h"
#include "app/gtkicon.h"
#include "app/gtkinput.h"
#include "app/gtkinstance.h"
#include "app/gtkpaint.h"
#include "app/gtkrecovery.h"
#include "app/gtkshell.h"
#include "app/gtkshortcuts.h"
#include "app/keyboard.h"
#include "app/trace.h"
#include "editor/editview.h"
#include "ime/pyinput.h"
#include "views/keys.h"

namespace {

constexpr const char* windowtitle = "字符飞行程序";
constexpr const char* untitled = "无标题";
// The canvas never gets smaller than this: twelve buttons with readable
// labels, and an editor below the input line.
constexpr int minimumcanvaswidth = 800;
constexpr int minimumcanvasheight = 480;
// How often the title (and the logout inhibitor, app/gtkinstance.h)
// follows the editor and the settings are checked.
constexpr guint titlems = 200;
constexpr int settingschecks = 5;  // settings checked every fifth title check
constexpr const char* aboutentry = "关于 quillarc(_A)...";
constexpr const char* exportentry = "导出动画(_E)…";
constexpr const char* writeentry = "写字(_W)：按笔顺写光标所在的行 (F4)";

// Start-up waits for the maximised size, so that it lays the screen out
// once at the size the user sees; without a window manager that maximises,
// it starts at whatever size the window has after a short wait.
constexpr guint maximisewaitms = 300;

// With the trace, tells where the canvas is on the screen after every
// layout, and whether it is a shared-memory pixmap, for the end-to-end
// tests.
void tracecanvas(const gtkshell& shell) {
    if (!shell.trace || !shell.ready()) return;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(shell.canvaswidget, shell.mainwindow, 0, 0, &x, &y);
    gint ox = 0, oy = 0;
    if (GdkWindow* top = gtk_widget_get_window(shell.mainwindow))
        gdk_window_get_origin(top, &ox, &oy);
    bool pixmap = shell.store.inpixmap(shell.dialog->window.canvas.pixels.get());
    trace::canvas(shell.dialog->window.winwidth, shell.dialog->window.winheight, ox + x, oy + y,
                  pixmap);
}

gboolean openstartfile(gpointer data) {
    gtkshell& shell = shellof(data);
    if (shell.startfile.empty() || !shell.dialog || !shell.dialog->editor) return G_SOURCE_REMOVE;
    shell.use();
    std::string path = std::move(shell.startfile);
    shell.startfile.clear();
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->editor->openorname(path);
    return G_SOURCE_REMOVE;
}

// The file named on the command line opens once the window is on the
// screen and idle, so that a question it raises comes over the window.
gboolean onmapped(GtkWidget* w, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(onmapped), data);
    g_idle_add_full(G_PRIORITY_LOW, openstartfile, data, nullptr);
    return FALSE;
}

void scheduleopenstartfile(gtkshell& shell) {
    if (shell.startfile.empty()) return;
    if (gtk_widget_get_mapped(shell.mainwindow))
        g_idle_add_full(G_PRIORITY_LOW, openstartfile, &shell, nullptr);
    else
        g_signal_connect(shell.mainwindow, "map-event", G_CALLBACK(onmapped), &shell);
}

// "notes.txt — 字符飞行程序", with "*" before it while the text is changed
// (`changed` tells whether it is).
std::string titleof(gtkshell& shell, bool& changed) {
    holdcanvas hold(shell.dialog->window.lock);
    const editview* e = shell.dialog->editor;
    changed = e && e->changed();
    if (!e) return windowtitle;
    std::string name = e->filename[0] ? e->filename.get() : "";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = untitled;
    gchar* shown = g_filename_display_name(name.c_str());
    std::string t = std::string(changed ? "*" : "") + shown + " — " + windowtitle;
    g_free(shown);
    return t;
}

gboolean ontitletick(gpointer data) {
    gtkshell& shell = shellof(data);
    static int ticks = 0;
    if (!shell.ready()) return G_SOURCE_CONTINUE;
    bool changed = false;
    std::string t = titleof(shell, changed);
    if (t != gtk_window_get_title(GTK_WINDOW(shell.mainwindow))) {
        gtk_window_set_title(GTK_WINDOW(shell.mainwindow), t.c_str());
        if (GtkWidget* bar = gtk_window_get_titlebar(GTK_WINDOW(shell.mainwindow)))
            gtk_header_bar_set_title(GTK_HEADER_BAR(bar), t.c_str());
    }
    followtext(shell, changed);
    if (++ticks % settingschecks == 0) savesettings(shell);
    return G_SOURCE_CONTINUE;
}

void startup(gtkshell& shell) {
    if (shell.startuptimer) g_source_remove(shell.startuptimer);
    shell.startuptimer = 0;
    GtkAllocation a;
    gtk_widget_get_allocation(shell.canvaswidget, &a);
    shell.tracestep("layout begins");
    shell.dialog->oninitdialog(a.width, a.height);
    if (shell.im && shell.dialog->inputline) shell.dialog->inputline->systemoffered = true;
    usersettings start = shell.prefs;
    start.showevents = start.showevents || shell.showevents;
    applysettings(start, *shell.dialog);
    readexportchoices(shell.prefs.exportchoices, shell.exports.last);
    if (shell.settingsstate == settingsread::damaged) {
        holdcanvas hold(shell.dialog->window.lock);
        shell.dialog->window.status.showstatus(damagedsettingsmessage());
    }
    scheduleopenstartfile(shell);
    startrecovery(shell);
    ontitletick(&shell);
    g_timeout_add(titlems, ontitletick, &shell);
    shell.tracestep("layout done");
    gtk_widget_queue_draw(shell.canvaswidget);
    tracecanvas(shell);
    startrepaints(shell);
}

gboolean startuptimeout(gpointer data) {
    gtkshell& shell = shellof(data);
    shell.startuptimer = 0;
    if (!shell.ready()) startup(shell);
    return G_SOURCE_REMOVE;
}

bool maximised(const gtkshell& shell) {
    GdkWindow* gw = gtk_widget_get_window(shell.mainwindow);
    return gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED);
}

void onsizeallocate(GtkWidget*, GdkRectangle* r, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.dialog) return;
    if (!shell.dialog->ready) {
        bool full = maximised(shell);
        shell.tracestep(full ? "size allocated, maximised" : "size allocated, not maximised");
        if (full || !shell.prefs.maximised)
            startup(shell);
        else if (!shell.startuptimer)
            shell.startuptimer = g_timeout_add(maximisewaitms, startuptimeout, &shell);
        return;
    }
    if (r->width == shell.dialog->window.winwidth && r->height == shell.dialog->window.winheight)
        return;
    shell.use();
    shell.dialog->onsize(r->width, r->height);
    shell.queueredraw();
    tracecanvas(shell);
}

// The un-maximised size, remembered.
gboolean onconfigure(GtkWidget* w, GdkEvent*, gpointer data) {
    gtkshell& shell = shellof(data);
    GdkWindow* gw = gtk_widget_get_window(w);
    if (gw &&
        !(gdk_window_get_state(gw) &
          (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)))
        gtk_window_get_size(GTK_WINDOW(w), &shell.prefs.width, &shell.prefs.height);
    return FALSE;
}

gboolean onwindowstate(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
        shell.prefs.maximised = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // Minimised: the client area is empty until the window comes back.
    if (!shell.ready() || !(e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
    shell.use();
    if (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
        shell.dialog->onsize(0, 0);
    } else if (shell.canvaswidget) {
        GtkAllocation a;
        gtk_widget_get_allocation(shell.canvaswidget, &a);
        shell.dialog->onsize(a.width, a.height);
    }
    shell.queueredraw();
    return FALSE;
}

void showexport(GtkWidget*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return;
    shell.wake();
    shell.exports.start(GTK_WINDOW(shell.mainwindow), *shell.dialog);
}

void startwritingentry(GtkWidget*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return;
    runmenucommand(shell, evwrite, "the window's menu");
}

gboolean ondelete(GtkWidget*, GdkEvent*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.dialog) return FALSE;
    shell.use();
    // True keeps the window open (the user cancelled saving a changed text).
    return !shell.dialog->mayclose();
}

// The window's own keys while the focus is elsewhere than on the canvas
// (the menu button): the shortcuts still run. On the canvas its key
// handler runs them with every other key.
gboolean onwindowkey(GtkWidget* w, GdkEventKey* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready() || gtk_window_get_focus(GTK_WINDOW(w)) == shell.canvaswidget) return FALSE;
    bool ctrl = (e->state & GDK_CONTROL_MASK) != 0, shift = (e->state & GDK_SHIFT_MASK) != 0;
    bool alt = (e->state & GDK_MOD1_MASK) != 0;
    const shortcut* s = findshortcut(keyforgdk(e->keyval), ctrl, shift, alt);
    if (!s) return FALSE;
    shell.use();
    rundeskcommand(shell, runshortcut(shell.dialog->window, *s));
    return TRUE;
}

// The menu closed: the keyboard goes back to the canvas (unless a dialog
// the menu opened has it).
void onmenuclosed(GtkMenuShell*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (shell.canvaswidget) gtk_widget_grab_focus(shell.canvaswidget);
}

// The header bar with the window menu: the export and the About box.
GtkWidget* buildheader(gtkshell& shell) {
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), windowtitle);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    GtkWidget* menubutton = gtk_menu_button_new();
    gtk_button_set_image(GTK_BUTTON(menubutton),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_widget_set_tooltip_text(menubutton, "菜单 (F10)");
    shell.menubutton = menubutton;
    GtkWidget* menu = gtk_menu_new();
    GtkWidget* exportitem = gtk_menu_item_new_with_mnemonic(exportentry);
    g_signal_connect(exportitem, "activate", G_CALLBACK(showexport), &shell);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), exportitem);
    GtkWidget* writeitem = gtk_menu_item_new_with_mnemonic(writeentry);
    g_signal_connect(writeitem, "activate", G_CALLBACK(startwritingentry), &shell);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), writeitem);
    GtkWidget* about = gtk_menu_item_new_with_mnemonic(aboutentry);
    g_signal_connect(about, "activate", G_CALLBACK(showabout), &shell);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), about);
    gtk_widget_show_all(menu);
    g_signal_connect(menu, "deactivate", G_CALLBACK(onmenuclosed), &shell);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(menubutton), menu);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menubutton);
    return header;
}

// The canvas widget: takes the keyboard focus; the desktop's input method
// is attached only in the input line's mode for it.
GtkWidget* buildcanvas(gtkshell& shell) {
    buildim(shell);
    GtkWidget* canvaswidget = newaccessiblecanvas(shell);
    // The canvas's next pictures live in images made for this widget.
    shell.store.widget = canvaswidget;
    shell.dialog->window.canvas.store = &shell.store;
    gtk_widget_set_can_focus(canvaswidget, TRUE);
    gtk_widget_set_size_request(canvaswidget, minimumcanvaswidth, minimumcanvasheight);
    gtk_widget_add_events(canvaswidget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK |
                                            GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                                            GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                            GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(canvaswidget, "draw", G_CALLBACK(ondraw), &shell);
    g_signal_connect(canvaswidget, "size-allocate", G_CALLBACK(onsizeallocate), &shell);
    g_signal_connect(canvaswidget, "key-press-event", G_CALLBACK(onkeypress), &shell);
    g_signal_connect(canvaswidget, "key-release-event", G_CALLBACK(onkeyrelease), &shell);
    g_signal_connect(canvaswidget, "focus-out-event", G_CALLBACK(onfocusout), &shell);
    g_signal_connect(canvaswidget, "focus-in-event", G_CALLBACK(onfocusin), &shell);
    g_signal_connect(canvaswidget, "button-press-event", G_CALLBACK(onbuttonpress), &shell);
    g_signal_connect(canvaswidget, "motion-notify-event", G_CALLBACK(onmotion), &shell);
    g_signal_connect(canvaswidget, "scroll-event", G_CALLBACK(onscroll), &shell);
    acceptdrops(shell, canvaswidget);
    return canvaswidget;
}

}  // namespace

// The maximised window's canvas is as wide as the monitor's work area and
// a little less high: its memory is made and faulted in meanwhile.
void preparecanvas(gtkcanvasstore& store) {
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
    if (!m && d && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (!m) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(m, &area);
    store.prepare(area.width, area.height);
}

void buildwindow(gtkshell& shell) {
    // F10 is the shortcuts' (it opens the window's menu with its first
    // entry chosen), not GTK's menu-bar key.
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", "", nullptr);
    GtkWidget* mainwindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(mainwindow), windowtitle);
    if (GdkPixbuf* icon = makeappicon(64)) {
        gtk_window_set_icon(GTK_WINDOW(mainwindow), icon);
        g_object_unref(icon);
    }
    gtk_window_set_titlebar(GTK_WINDOW(mainwindow), buildheader(shell));
    GtkWidget* canvaswidget = buildcanvas(shell);
    gtk_container_add(GTK_CONTAINER(mainwindow), canvaswidget);
    g_signal_connect(mainwindow, "window-state-event", G_CALLBACK(onwindowstate), &shell);
    g_signal_connect(mainwindow, "configure-event", G_CALLBACK(onconfigure), &shell);
    g_signal_connect(mainwindow, "delete-event", G_CALLBACK(ondelete), &shell);
    g_signal_connect(mainwindow, "key-press-event", G_CALLBACK(onwindowkey), &shell);

    shell.mainwindow = mainwindow;
    shell.canvaswidget = canvaswidget;
    shell.tracestep("widgets built");
    gtk_window_set_default_size(GTK_WINDOW(mainwindow), shell.prefs.width, shell.prefs.height);
    // The application's window (app/gtkinstance.h): it runs while the
    // window is open.
    if (shell.app) gtk_window_set_application(GTK_WINDOW(mainwindow), shell.app);
    if (shell.prefs.maximised) gtk_window_maximize(GTK_WINDOW(mainwindow));
    gtk_widget_show_all(mainwindow);
    gtk_widget_grab_focus(canvaswidget);
    shell.tracestep("window shown");
}

void savesettings(gtkshell& shell) {
    if (!shell.ready()) return;
    usersettings now;
    {
        holdcanvas hold(shell.dialog->window.lock);
        now = capturesettings(*shell.dialog, shell.prefs);
    }
    now.exportchoices = exportchoicekeys(shell.exports.last);
    shell.prefs = now;
    if (shell.savedprefs && *shell.savedprefs == now) return;
    if (writesettings(shell.settingspath, now)) shell.savedprefs = now;
}

void closewindow(gtkshell& shell) {
    if (!shell.mainwindow || ondelete(shell.mainwindow, nullptr, &shell)) return;
    gtk_widget_destroy(shell.mainwindow);
}

void rundeskcommand(gtkshell& shell, deskcommand c) {
    static const char* const names[] = {"none", "quit",      "export",   "about",
                                        "menu", "shortcuts", "nextfocus"};
    if (c == deskcommand::none) return;
    if (shell.trace) trace::command(names[int(c)], "the keyboard");
    switch (c) {
        case deskcommand::none:
            break;
        case deskcommand::quit:
            closewindow(shell);
            break;
        case deskcommand::exportdialog:
            showexport(nullptr, &shell);
            break;
        case deskcommand::about:
            showabout(nullptr, &shell);
            break;
        case deskcommand::menu:
            // Opened from the keyboard, the menu has its first entry chosen.
            if (shell.menubutton) gtk_widget_activate(shell.menubutton);
            break;
        case deskcommand::shortcuts:
            showshortcuts(shell);
            break;
        case deskcommand::nextfocus:
            if (shell.mainwindow) gtk_widget_child_focus(shell.mainwindow, GTK_DIR_TAB_FORWARD);
            break;
    }
}
