#include "app/gtkpaint.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "app/canvaspark.h"
#include "app/gtkshell.h"
#include "app/trace.h"

namespace {

constexpr guint repaintms = 100;

double msince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

gboolean redrawnow(gpointer data) {
    gtkshell& shell = shellof(data);
    shell.redrawqueued = false;
    if (shell.canvaswidget) gtk_widget_queue_draw(shell.canvaswidget);
    return G_SOURCE_REMOVE;
}

// Puts the canvas away when it has gone unused for idlepark, no thread
// the program started runs, no dialog is open and the display has read its
// last paint.
void parkifidle(gtkshell& shell) {
    auto idle = [&] {
        return !shell.changed && !shell.redrawqueued && shell.threads == 0 && shell.dialogs == 0 &&
               nowns() - shell.lastuse >= std::chrono::nanoseconds(idlepark).count();
    };
    if (!shell.dialog || !idle()) return;
    holdcanvas hold(shell.dialog->window.lock);
    // Every paint has waited for the display's read of it (waitread), so
    // the server holds no request that still reads the pixmap.
    if (!shell.store.parked() && idle() &&
        shell.store.park(shell.dialog->window.canvas.pixels.get()) && shell.trace)
        trace::parked(shell.store.parkedbytes());
}

gboolean repaint(gpointer data) {
    gtkshell& shell = shellof(data);
    // Unchanged, the window shows the canvas already.
    if (shell.changed)
        shell.queueredraw();
    else
        parkifidle(shell);
    return G_SOURCE_CONTINUE;
}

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

// A paint has handed the window its frame (the display shows it once it
// has read it).
void framehanded(gtkshell& shell) {
    if (!shell.firstframe) return;
    shell.firstframe = false;
    shell.tracestep("first frame painted");
    if (shell.trace) trace::firstshown();
}

// The canvas is the store's picture: hands it over and waits for the
// display's read. False when it is not.
bool paintstore(gtkshell& shell, cairo_t* cr, const uint32_t* pixels) {
    if (!shell.store.paint(cr, pixels)) return false;
    framehanded(shell);
    auto start = std::chrono::steady_clock::now();
    shell.store.waitread(pixels);
    if (std::exchange(shell.firstread, false)) shell.tracestep("first frame read");
    if (std::exchange(shell.pendingwakeread, false)) trace::wakeread(msince(start));
    return true;
}

// Elsewhere: the canvas copied into an image made for the window (or, where
// none could be made, painted from its own pixels).
void paintcopy(gtkshell& shell, GtkWidget* widget, cairo_t* cr, const uint32_t* pixels, int32_t w,
               int32_t h) {
    cairo_surface_t*& shown = shell.shown;
    makeshown(shown, widget, w, h);
    cairo_surface_t* s;
    if (shown) {
        // The canvas's pixels are already cairo's RGB24 words.
        cairo_surface_flush(shown);
        unsigned char* d = cairo_image_surface_get_data(shown);
        int stride = cairo_image_surface_get_stride(shown);
        for (int32_t y = 0; y < h; y++)
            memcpy(d + size_t(y) * size_t(stride), pixels + size_t(y) * size_t(w), size_t(w) * 4);
        cairo_surface_mark_dirty(shown);
        s = cairo_surface_reference(shown);
    } else {
        s = cairo_image_surface_create_for_data((unsigned char*)pixels, CAIRO_FORMAT_RGB24, w, h,
                                                w * 4);
    }
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_surface_destroy(s);
    framehanded(shell);
}

}  // namespace

void gtkshell::queueredraw() {
    if (!redrawqueued.exchange(true)) g_idle_add(redrawnow, this);
}

void gtkshell::wake() {
    if (!dialog) return;
    holdcanvas hold(dialog->window.lock);
    lastuse = nowns();
    if (!store.parked()) return;
    auto start = std::chrono::steady_clock::now();
    bool whole = store.wake();
    if (trace) {
        trace::woke(whole, msince(start));
        pendingwakeread = true;
    }
    // The display's copy has to be painted again.
    changed = true;
}

void gtkshell::use() {
    wake();
    changed = true;
    // The paint runs at the display's next frame (GTK's frame clock joins
    // every request until then); the periodic repaint is the backstop.
    if (canvaswidget) gtk_widget_queue_draw(canvaswidget);
}

gint gtkshell::rundialog(GtkDialog* d) {
    dialogs++;
    gint r = gtk_dialog_run(d);
    dialogs--;
    return r;
}

void gtkshell::tracestep(const char* what) const {
    if (trace) trace::step(what, msince(mainstart));
}

gboolean ondraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready()) return FALSE;
    shell.wake();
    shell.dialog->window.paint([&](const uint32_t* pixels, int32_t w, int32_t h) {
        // Drawing from here on is shown by a later paint.
        shell.changed = false;
        if (!paintstore(shell, cr, pixels)) paintcopy(shell, widget, cr, pixels, w, h);
    });
    return TRUE;
}

void startrepaints(gtkshell& shell) {
    g_timeout_add(repaintms, repaint, &shell);
}
