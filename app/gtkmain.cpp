// quillarc on a GTK 3 desktop: the main window, its canvas widget, the
// platform services and the translation of GDK input into the program's
// key and mouse messages.
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "app/gtkcanvasstore.h"
#include "app/gtkexport.h"
#include "app/gtkicon.h"
#include "app/keyboard.h"
#include "app/platform.h"
#include "app/programfiles.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "font/gbk.h"
#include "ime/phraselearning.h"

namespace {

constexpr const char* windowtitle = "字符飞行程序";
constexpr const char* aboutentry = "关于 quillarc(_A)...";
constexpr const char* exportentry = "导出动画(_E)…";

// Set while this thread paints the window or puts the canvas away: its
// taking of the canvas lock neither changes the picture nor counts as use.
thread_local bool painting = false;
thread_local bool parking = false;

struct gtkshell;

// The platform services on the GTK desktop.
struct gtkplatform : platform {
    gtkshell& shell;
    explicit gtkplatform(gtkshell& s) : shell(s) {}
    void present(const uint32_t*, int32_t, int32_t) override;
    // A paint shows the canvas itself: its pixels are the window's image
    // (or, where that image could not be made, are copied into one).
    bool wantsscreencopy() const override { return false; }
    void requestrepaint() override;
    bool sleep(int ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
        return true;
    }
    void startthread(std::function<void()> body) override { std::thread(std::move(body)).detach(); }
    bool askyesno(const std::string& question) override { return ask(question) == reply::yes; }
    reply ask(const std::string& question) override;
    int32_t choose(const std::string& question, const std::vector<std::string>& buttons) override;
    bool opendialog(std::string& path) override;
    bool savedialog(std::string& path) override;
    bool clipput(const std::string& text) override;
    bool clipget(std::string& text) override;
};

// Everything the GTK program keeps: its widgets, the program record, the
// window's picture and what the input and start-up steps remember. main
// builds the one shell; every GTK callback gets it as its user data.
struct gtkshell {
    GtkWidget* mainwindow = nullptr;
    GtkWidget* canvaswidget = nullptr;
    gtkplatform desktop{*this};
    // The canvas's picture, in the image the window is painted from (built
    // before the program record, whose canvas gives its pictures back here).
    gtkcanvasstore store;
    std::unique_ptr<CquillarcDlg> dialog;
    animationexport exports;
    // With QUILLARC_TRACE set, start-up steps are reported with the time
    // since main began, in milliseconds, and the canvas's place after every
    // layout.
    bool trace = false;
    std::chrono::steady_clock::time_point mainstart = std::chrono::steady_clock::now();
    // A redraw is queued and has not run yet (set from any thread).
    std::atomic<bool> redrawqueued{false};
    // Someone has taken the canvas lock (and may have drawn) since the last
    // paint; the periodic repaint asks for a paint only then.
    std::atomic<bool> changed{true};
    // When the canvas lock was last taken, other than to put the canvas away
    // (steady clock, nanoseconds).
    std::atomic<int64_t> lastuse{0};
    // Where the canvas is not in the store: the image the canvas is copied
    // into for a paint, made like the store's and kept while the size stays.
    cairo_surface_t* shown = nullptr;
    bool firstframe = true;
    // No paint of the store's picture has waited for the display yet.
    bool firstread = true;
    // With the trace: the next paint is the first after a wake (its wait
    // for the display's read is reported).
    bool pendingwakeread = false;
    // Smooth scroll deltas not yet summed to a whole notch.
    double pendingscroll = 0;
    // The timer that starts without the maximised size, or 0.
    guint startuptimer = 0;
    // The file named on the command line (a path or a file URI), opened
    // once the editor exists.
    std::string startfile;

    gtkshell() = default;
    gtkshell(const gtkshell&) = delete;
    gtkshell& operator=(const gtkshell&) = delete;

    bool ready() const { return dialog && dialog->ready; }
    void tracestep(const char* what) const {
        if (!trace) return;
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mainstart)
                .count();
        fprintf(stderr, "quillarc: %s at %.1f ms\n", what, ms);
    }
    void queueredraw();
    // Puts the canvas away when it has gone unused for idlepark and the
    // display has read its last paint.
    void parkifidle();
    // A paint has handed the window its frame (the display shows it once it
    // has read it).
    void framehanded() {
        if (!firstframe) return;
        firstframe = false;
        tracestep("first frame painted");
        if (trace) fprintf(stderr, "quillarc: first frame shown\n");
    }
};

gtkshell& shellof(gpointer data) {
    return *static_cast<gtkshell*>(data);
}

// Queues one redraw of the canvas widget from any thread; requests that
// arrive before the last one ran fold into it.
gboolean redrawnow(gpointer data) {
    gtkshell& shell = shellof(data);
    shell.redrawqueued = false;
    if (shell.canvaswidget) gtk_widget_queue_draw(shell.canvaswidget);
    return G_SOURCE_REMOVE;
}

void gtkshell::queueredraw() {
    if (!redrawqueued.exchange(true)) g_idle_add(redrawnow, this);
}

int64_t nowns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs whenever a thread takes the canvas lock: every use of the canvas
// (input, timers, the flight's threads, paints, resizes) starts here, so a
// parked canvas is always brought back before anybody reads or draws it.
void canvastaken(void* data) {
    gtkshell& shell = shellof(data);
    // The check for idleness reads no pixels.
    if (parking) return;
    if (shell.store.parked()) {
        auto start = std::chrono::steady_clock::now();
        bool whole = shell.store.wake();
        // Traced as "woke the canvas": lines that begin "canvas" tell the
        // canvas's place.
        if (shell.trace) {
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            fprintf(stderr, "quillarc: woke the canvas%s in %.1f ms\n", whole ? "" : " white", ms);
            shell.pendingwakeread = true;
        }
        // The display's copy has to be painted again.
        shell.changed = true;
    }
    shell.lastuse = nowns();
    if (!painting) shell.changed = true;
}

void gtkshell::parkifidle() {
    if (!dialog || changed || redrawqueued ||
        nowns() - lastuse < std::chrono::nanoseconds(idlepark).count())
        return;
    parking = true;
    {
        holdcanvas hold(dialog->window.lock);
        // Every paint has waited for the display's read of it (waitread), so
        // the server holds no request that still reads the pixmap.
        if (!store.parked() && !changed && !redrawqueued &&
            store.park(dialog->window.canvas.pixels.get()) && trace)
            fprintf(stderr, "quillarc: parked the canvas, %zu bytes packed\n", store.parkedbytes());
    }
    parking = false;
}

// File dialog filters: text files and all files.
void addfilters(GtkFileChooser* chooser) {
    GtkFileFilter* text = gtk_file_filter_new();
    gtk_file_filter_set_name(text, "文本文件(*.txt)");
    gtk_file_filter_add_pattern(text, "*.txt");
    gtk_file_chooser_add_filter(chooser, text);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "所有文件(*.*)");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
}

bool filedialog(GtkWidget* mainwindow, bool saving, std::string& path) {
    GtkWidget* d = gtk_file_chooser_dialog_new(
        saving ? "另存为" : "打开", GTK_WINDOW(mainwindow),
        saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
        GTK_RESPONSE_CANCEL, saving ? "保存" : "打开", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    addfilters(chooser);
    // No overwrite question here: the name may still get its extension
    // below, so the editor asks about the name it will write.
    bool ok = false;
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        char* name = gtk_file_chooser_get_filename(chooser);
        if (name) {
            path = name;
            g_free(name);
            ok = true;
            // The default extension goes on a name without one while the
            // text filter is chosen.
            GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
            const char* fname = chosen ? gtk_file_filter_get_name(chosen) : nullptr;
            if (saving && fname && strcmp(fname, "文本文件(*.txt)") == 0) {
                size_t slash = path.rfind('/');
                std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
                if (base.find('.') == std::string::npos) path += ".txt";
            }
        }
    }
    gtk_widget_destroy(d);
    return ok;
}

void gtkplatform::present(const uint32_t*, int32_t, int32_t) {
    shell.queueredraw();
}

void gtkplatform::requestrepaint() {
    // Unchanged, the window shows the canvas already.
    if (shell.changed)
        shell.queueredraw();
    else
        shell.parkifidle();
}

reply gtkplatform::ask(const std::string& question) {
    // The question is the box's title; the box has no body. Escape or the
    // close button answer neither Yes nor No.
    GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(shell.mainwindow), GTK_DIALOG_MODAL,
                                          GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, nullptr);
    gtk_window_set_title(GTK_WINDOW(d), gbktoutf8(question).c_str());
    gtk_window_set_default_size(GTK_WINDOW(d), 360, -1);
    gint r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return r == GTK_RESPONSE_YES ? reply::yes : r == GTK_RESPONSE_NO ? reply::no : reply::dismissed;
}

int32_t gtkplatform::choose(const std::string& question, const std::vector<std::string>& buttons) {
    // As ask: the question is the title; one button per answer.
    GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(shell.mainwindow), GTK_DIALOG_MODAL,
                                          GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, nullptr);
    gtk_window_set_title(GTK_WINDOW(d), gbktoutf8(question).c_str());
    gtk_window_set_default_size(GTK_WINDOW(d), 360, -1);
    for (size_t i = 0; i < buttons.size(); i++)
        gtk_dialog_add_button(GTK_DIALOG(d), gbktoutf8(buttons[i]).c_str(), gint(i));
    gint r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return r >= 0 && size_t(r) < buttons.size() ? int32_t(r) : -1;
}

bool gtkplatform::opendialog(std::string& path) {
    return filedialog(shell.mainwindow, false, path);
}

bool gtkplatform::savedialog(std::string& path) {
    return filedialog(shell.mainwindow, true, path);
}

bool gtkplatform::clipput(const std::string& text) {
    GtkClipboard* c = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(c, text.data(), gint(text.size()));
    gtk_clipboard_store(c);
    return true;
}

bool gtkplatform::clipget(std::string& text) {
    GtkClipboard* c = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* u = gtk_clipboard_wait_for_text(c);
    if (!u) return false;
    text = u;
    g_free(u);
    return true;
}

// --- input -------------------------------------------------------------

// The program's key name for a GDK key value, or nullptr.
const char* keyname(guint keyval) {
    // Each letter and digit names its key: "A" .. "Z", "0" .. "9".
    static constexpr const char letters[] =
        "A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0P\0Q\0R\0S\0T\0U\0V\0W\0X\0Y\0Z";
    static constexpr const char digits[] = "0\0001\0002\0003\0004\0005\0006\0007\0008\0009";
    guint lower = gdk_keyval_to_lower(keyval);
    if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) return letters + 2 * (lower - GDK_KEY_a);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return digits + 2 * (keyval - GDK_KEY_0);
    static const struct {
        guint keyval;
        const char* name;
    } table[] = {
        {GDK_KEY_exclam, "1"},
        {GDK_KEY_at, "2"},
        {GDK_KEY_numbersign, "3"},
        {GDK_KEY_dollar, "4"},
        {GDK_KEY_percent, "5"},
        {GDK_KEY_asciicircum, "6"},
        {GDK_KEY_ampersand, "7"},
        {GDK_KEY_asterisk, "8"},
        {GDK_KEY_parenleft, "9"},
        {GDK_KEY_parenright, "0"},
        {GDK_KEY_minus, "Minus"},
        {GDK_KEY_underscore, "Minus"},
        {GDK_KEY_equal, "Equal"},
        {GDK_KEY_plus, "Equal"},
        {GDK_KEY_bracketleft, "BracketLeft"},
        {GDK_KEY_braceleft, "BracketLeft"},
        {GDK_KEY_bracketright, "BracketRight"},
        {GDK_KEY_braceright, "BracketRight"},
        {GDK_KEY_semicolon, "Semicolon"},
        {GDK_KEY_colon, "Semicolon"},
        {GDK_KEY_apostrophe, "Apostrophe"},
        {GDK_KEY_quotedbl, "Apostrophe"},
        {GDK_KEY_grave, "Grave"},
        {GDK_KEY_asciitilde, "Grave"},
        {GDK_KEY_backslash, "Backslash"},
        {GDK_KEY_bar, "Backslash"},
        {GDK_KEY_comma, "Comma"},
        {GDK_KEY_less, "Comma"},
        {GDK_KEY_period, "Period"},
        {GDK_KEY_greater, "Period"},
        {GDK_KEY_slash, "Slash"},
        {GDK_KEY_question, "Slash"},
        {GDK_KEY_space, "Space"},
        {GDK_KEY_Return, "Enter"},
        {GDK_KEY_KP_Enter, "KeypadEnter"},
        {GDK_KEY_Escape, "Escape"},
        {GDK_KEY_BackSpace, "Backspace"},
        {GDK_KEY_Tab, "Tab"},
        {GDK_KEY_ISO_Left_Tab, "Tab"},
        {GDK_KEY_Shift_L, "ShiftL"},
        {GDK_KEY_Shift_R, "ShiftR"},
        {GDK_KEY_Control_L, "CtrlL"},
        {GDK_KEY_Control_R, "CtrlR"},
        {GDK_KEY_Alt_L, "AltL"},
        {GDK_KEY_Alt_R, "AltR"},
        {GDK_KEY_Caps_Lock, "CapsLock"},
        {GDK_KEY_Home, "Home"},
        {GDK_KEY_Up, "Up"},
        {GDK_KEY_Page_Up, "PageUp"},
        {GDK_KEY_Left, "Left"},
        {GDK_KEY_Right, "Right"},
        {GDK_KEY_End, "End"},
        {GDK_KEY_Down, "Down"},
        {GDK_KEY_Page_Down, "PageDown"},
        {GDK_KEY_Insert, "Insert"},
        {GDK_KEY_Delete, "Delete"},
        {GDK_KEY_F1, "F1"},
        {GDK_KEY_F2, "F2"},
        {GDK_KEY_F3, "F3"},
        {GDK_KEY_F4, "F4"},
        {GDK_KEY_F5, "F5"},
        {GDK_KEY_F6, "F6"},
        {GDK_KEY_F7, "F7"},
        {GDK_KEY_F8, "F8"},
        {GDK_KEY_F9, "F9"},
        {GDK_KEY_F10, "F10"},
        {GDK_KEY_F11, "F11"},
        {GDK_KEY_F12, "F12"},
    };
    for (const auto& k : table)
        if (k.keyval == keyval) return k.name;
    return nullptr;
}

int32_t mouseflags(guint state, bool held) {
    return (held ? 1 : 0) | ((state & GDK_SHIFT_MASK) ? 4 : 0) |
           ((state & GDK_CONTROL_MASK) ? 8 : 0);
}

gboolean onkeypress(GtkWidget*, GdkEventKey* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return TRUE;
    const char* name = keyname(e->keyval);
    const keydef* k = name ? findkey(name) : nullptr;
    uint32_t typed = gdk_keyval_to_unicode(e->keyval);
    int32_t scan = int32_t(e->hardware_keycode) - 8;
    // The event's modifier state is the truth for Ctrl; the left Shift key
    // is told apart from the right one by tracking.
    bool ctrl = (e->state & GDK_CONTROL_MASK) != 0;
    bool left = shell.dialog->window.keys.leftshiftstate() < 0 && (e->state & GDK_SHIFT_MASK) != 0;
    shell.dialog->window.keys.setmodifiers(ctrl, left);
    if (k)
        shell.dialog->window.keys.press(shell.dialog->window, k, scan, typed);
    else if (typed)
        shell.dialog->window.keys.typeonly(shell.dialog->window, typed);
    return TRUE;
}

gboolean onkeyrelease(GtkWidget*, GdkEventKey* e, gpointer data) {
    gtkshell& shell = shellof(data);
    const char* name = keyname(e->keyval);
    if (const keydef* k = name ? findkey(name) : nullptr)
        shell.dialog->window.keys.release(k, int32_t(e->hardware_keycode) - 8);
    return TRUE;
}

gboolean onfocusout(GtkWidget*, GdkEventFocus*, gpointer data) {
    gtkshell& shell = shellof(data);
    shell.dialog->window.keys.releaseall();
    return FALSE;
}

gboolean onbuttonpress(GtkWidget* w, GdkEventButton* e, gpointer data) {
    gtkshell& shell = shellof(data);
    gtk_widget_grab_focus(w);
    if (!shell.ready() || e->button != 1 || e->type != GDK_BUTTON_PRESS) return TRUE;
    shell.dialog->window.onlbuttondown(mouseflags(e->state, true), int32_t(floor(e->x)),
                                       int32_t(floor(e->y)));
    return TRUE;
}

gboolean onmotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return TRUE;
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
    for (int i = 0; i < std::abs(notches); i++)
        shell.dialog->window.onmousewheel(mouseflags(e->state, false), notches > 0 ? 120 : -120,
                                          int32_t(floor(e->x_root)), int32_t(floor(e->y_root)));
    return TRUE;
}

// --- painting and layout ---------------------------------------------------

// Makes shown for a canvas of w x h, unless it has that size already.
void makeshown(cairo_surface_t*& shown, GtkWidget* widget, int32_t w, int32_t h) {
    if (shown &&
        (cairo_image_surface_get_width(shown) != w || cairo_image_surface_get_height(shown) != h)) {
        cairo_surface_destroy(shown);
        shown = nullptr;
    }
    if (shown || w <= 0 || h <= 0) return;
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return;
    shown = gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, w, h, 1);
    if (cairo_surface_status(shown) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(shown) != CAIRO_FORMAT_RGB24) {
        cairo_surface_destroy(shown);
        shown = nullptr;
    }
}

gboolean ondraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return FALSE;
    painting = true;
    shell.dialog->window.paint([&](const uint32_t* screen, int32_t w, int32_t h) {
        // Drawing from here on is shown by a later paint.
        shell.changed = false;
        // The canvas is the store's picture: nothing to copy.
        if (shell.store.paint(cr, screen)) {
            shell.framehanded();
            auto start = std::chrono::steady_clock::now();
            shell.store.waitread(screen);
            if (std::exchange(shell.firstread, false)) shell.tracestep("first frame read");
            if (std::exchange(shell.pendingwakeread, false))
                fprintf(stderr, "quillarc: first paint after waking read in %.1f ms\n",
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  start)
                            .count());
            return;
        }
        cairo_surface_t*& shown = shell.shown;
        makeshown(shown, widget, w, h);
        cairo_surface_t* s;
        if (shown) {
            // The canvas's pixels are already cairo's RGB24 words.
            cairo_surface_flush(shown);
            unsigned char* d = cairo_image_surface_get_data(shown);
            int stride = cairo_image_surface_get_stride(shown);
            for (int32_t y = 0; y < h; y++)
                memcpy(d + size_t(y) * size_t(stride), screen + size_t(y) * size_t(w),
                       size_t(w) * 4);
            cairo_surface_mark_dirty(shown);
            s = cairo_surface_reference(shown);
        } else {
            s = cairo_image_surface_create_for_data((unsigned char*)screen, CAIRO_FORMAT_RGB24, w,
                                                    h, w * 4);
        }
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_surface_destroy(s);
        shell.framehanded();
    });
    painting = false;
    return TRUE;
}

// Start-up waits for the maximised size, so that it lays the screen out
// once at the size the user sees; without a window manager that maximises,
// it starts at whatever size the window has after a short wait.
constexpr guint maximisewaitms = 300;

// With QUILLARC_TRACE set, tells where the canvas is on the screen after
// every layout, and whether it is a shared-memory pixmap, for the
// end-to-end tests.
void tracecanvas(const gtkshell& shell) {
    if (!shell.trace || !shell.ready()) return;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(shell.canvaswidget, shell.mainwindow, 0, 0, &x, &y);
    gint ox = 0, oy = 0;
    if (GdkWindow* top = gtk_widget_get_window(shell.mainwindow))
        gdk_window_get_origin(top, &ox, &oy);
    bool pixmap = shell.store.inpixmap(shell.dialog->window.canvas.pixels.get());
    fprintf(stderr, "quillarc: canvas %dx%d at %d,%d%s\n", shell.dialog->window.winwidth,
            shell.dialog->window.winheight, ox + x, oy + y, pixmap ? ", shared pixmap" : "");
}

void openstartfile(gtkshell& shell) {
    if (shell.startfile.empty() || !shell.dialog || !shell.dialog->editor) return;
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->editor->loadfile(shell.startfile);
    shell.startfile.clear();
}

void startup(gtkshell& shell) {
    if (shell.startuptimer) g_source_remove(shell.startuptimer);
    shell.startuptimer = 0;
    GtkAllocation a;
    gtk_widget_get_allocation(shell.canvaswidget, &a);
    shell.tracestep("layout begins");
    shell.dialog->oninitdialog(a.width, a.height);
    openstartfile(shell);
    shell.tracestep("layout done");
    gtk_widget_queue_draw(shell.canvaswidget);
    tracecanvas(shell);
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
        if (full)
            startup(shell);
        else if (!shell.startuptimer)
            shell.startuptimer = g_timeout_add(maximisewaitms, startuptimeout, &shell);
        return;
    }
    if (r->width == shell.dialog->window.winwidth && r->height == shell.dialog->window.winheight)
        return;
    shell.dialog->onsize(r->width, r->height);
    tracecanvas(shell);
}

gboolean onwindowstate(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    gtkshell& shell = shellof(data);
    // Minimised: the client area is empty until the window comes back.
    if (!shell.ready()) return FALSE;
    if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
        (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
        shell.dialog->onsize(0, 0);
    else if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && shell.canvaswidget) {
        GtkAllocation a;
        gtk_widget_get_allocation(shell.canvaswidget, &a);
        shell.dialog->onsize(a.width, a.height);
    }
    return FALSE;
}

// --- About box -------------------------------------------------------------

void showabout(GtkWidget*, gpointer data) {
    gtkshell& shell = shellof(data);
    GtkWidget* d = gtk_dialog_new_with_buttons("关于 quillarc", GTK_WINDOW(shell.mainwindow),
                                               GTK_DIALOG_MODAL, "确定", GTK_RESPONSE_OK, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 16);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GdkPixbuf* icon = makeappicon(48);
    GtkWidget* image = icon ? gtk_image_new_from_pixbuf(icon) : gtk_image_new();
    if (icon) g_object_unref(icon);
    gtk_container_add(GTK_CONTAINER(frame), image);
    gtk_widget_set_halign(frame, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(box), frame, FALSE, FALSE, 0);
    const std::string version = std::string("quillarc，版本 ") + QUILLARC_VERSION;
    for (const char* t : {version.c_str(), "矢量汉字笔划游走程序", "2024年11月4日"}) {
        GtkWidget* l = gtk_label_new(t);
        gtk_widget_set_halign(l, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(box), l, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(d))), box, TRUE, TRUE, 0);
    gtk_window_set_default_size(GTK_WINDOW(d), 300, -1);
    gtk_widget_show_all(d);
    gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
}

// --- Export and the file given at start ----------------------------------

void showexport(GtkWidget*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (shell.ready()) shell.exports.start(GTK_WINDOW(shell.mainwindow), *shell.dialog);
}

gboolean ondelete(GtkWidget*, GdkEvent*, gpointer data) {
    gtkshell& shell = shellof(data);
    // True keeps the window open (the user cancelled saving a changed text).
    return shell.dialog && !shell.dialog->mayclose();
}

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

}  // namespace

int main(int argc, char** argv) {
    gtkshell shell;
    shell.trace = getenv("QUILLARC_TRACE") != nullptr;
    // The canvas is painted with cairo's image surfaces: without OpenGL,
    // opening the display skips loading and probing the GL driver.
    setenv("GDK_GL", "disable", 0);
    gtk_init(&argc, &argv);
    shell.tracestep("gtk_init done");
    preparecanvas(shell.store);
    // --forget-pinyin: start clean, without the Pinyin words learnt before.
    const char* filearg = nullptr;
    int files = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--forget-pinyin") == 0) {
            phraselearning(desktopfiles().learning).forget();
        } else if (argv[i][0] == '-' && argv[i][1]) {
            files = 2;
        } else {
            filearg = argv[i];
            files++;
        }
    }
    if (files > 1) {
        fprintf(stderr, "usage: quillarc [--forget-pinyin] [FILE]\n");
        return 2;
    }
    if (filearg) {
        GFile* f = g_file_new_for_commandline_arg(filearg);
        gchar* p = g_file_get_path(f);
        shell.startfile = p ? p : filearg;
        g_free(p);
        g_object_unref(f);
    }
    // Numbers in files ("temp.txt") always use a decimal point.
    setlocale(LC_NUMERIC, "C");

    shell.dialog = std::make_unique<CquillarcDlg>(&shell.desktop, desktopfiles());
    shell.dialog->window.lock.ontaken(canvastaken, &shell);
    shell.tracestep("program objects built");

    GtkWidget* mainwindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(mainwindow), windowtitle);
    GdkPixbuf* icon = makeappicon(64);
    if (icon) {
        gtk_window_set_icon(GTK_WINDOW(mainwindow), icon);
        g_object_unref(icon);
    }

    // Header bar with the window menu and its About entry.
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), windowtitle);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    GtkWidget* menubutton = gtk_menu_button_new();
    gtk_button_set_image(GTK_BUTTON(menubutton),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_widget_set_can_focus(menubutton, FALSE);
    GtkWidget* menu = gtk_menu_new();
    GtkWidget* exportitem = gtk_menu_item_new_with_mnemonic(exportentry);
    g_signal_connect(exportitem, "activate", G_CALLBACK(showexport), &shell);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), exportitem);
    GtkWidget* about = gtk_menu_item_new_with_mnemonic(aboutentry);
    g_signal_connect(about, "activate", G_CALLBACK(showabout), &shell);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), about);
    gtk_widget_show_all(menu);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(menubutton), menu);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menubutton);
    gtk_window_set_titlebar(GTK_WINDOW(mainwindow), header);

    // The canvas widget: takes the keyboard focus, no input method attached.
    GtkWidget* canvaswidget = gtk_drawing_area_new();
    // The canvas's next pictures live in images made for this widget.
    shell.store.widget = canvaswidget;
    shell.dialog->window.canvas.store = &shell.store;
    gtk_widget_set_can_focus(canvaswidget, TRUE);
    gtk_widget_add_events(canvaswidget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK |
                                            GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                                            GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                            GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(canvaswidget, "draw", G_CALLBACK(ondraw), &shell);
    g_signal_connect(canvaswidget, "size-allocate", G_CALLBACK(onsizeallocate), &shell);
    g_signal_connect(canvaswidget, "key-press-event", G_CALLBACK(onkeypress), &shell);
    g_signal_connect(canvaswidget, "key-release-event", G_CALLBACK(onkeyrelease), &shell);
    g_signal_connect(canvaswidget, "focus-out-event", G_CALLBACK(onfocusout), &shell);
    g_signal_connect(canvaswidget, "button-press-event", G_CALLBACK(onbuttonpress), &shell);
    g_signal_connect(canvaswidget, "motion-notify-event", G_CALLBACK(onmotion), &shell);
    g_signal_connect(canvaswidget, "scroll-event", G_CALLBACK(onscroll), &shell);
    gtk_container_add(GTK_CONTAINER(mainwindow), canvaswidget);

    g_signal_connect(mainwindow, "window-state-event", G_CALLBACK(onwindowstate), &shell);
    g_signal_connect(mainwindow, "delete-event", G_CALLBACK(ondelete), &shell);
    g_signal_connect(mainwindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    shell.mainwindow = mainwindow;
    shell.canvaswidget = canvaswidget;
    shell.tracestep("widgets built");
    gtk_window_maximize(GTK_WINDOW(mainwindow));
    gtk_widget_show_all(mainwindow);
    gtk_widget_grab_focus(canvaswidget);
    shell.tracestep("window shown");
    gtk_main();
    shell.exports.cancel();
    // The program's objects and threads are not torn down.
    fflush(stdout);
    _exit(0);
}
