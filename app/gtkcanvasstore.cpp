#include "app/gtkcanvasstore.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>

namespace {

using segment = gtkcanvasstore::segment;

// A private segment of the given size, attached here and already marked for
// removal: it goes away with the last process that has it attached (the
// server attaches it by its id until then), even when the program dies.
segment makesegment(size_t bytes) {
    segment s;
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return s;
    void* addr = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1)) return s;
    s.id = id;
    s.addr = addr;
    s.bytes = bytes;
    return s;
}

void dropsegment(segment& s) {
    if (s.addr) shmdt(s.addr);
    s = segment{};
}

// Gives back the whole pages of s from byte `from` on.
void givebacktail(const segment& s, size_t from) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t start = (from + page - 1) / page * page;
    if (start < s.bytes) madvise(static_cast<char*>(s.addr) + start, s.bytes - start, MADV_REMOVE);
}

// The X display of the widget's window when its server can show a
// shared-memory pixmap of the canvas's pixels as they are (24-bit colour in
// 32-bit little-endian words, red in bits 16..23); otherwise null.
Display* pixmapdisplay(GdkDisplay* gd) {
    if (!gd || !GDK_IS_X11_DISPLAY(gd)) return nullptr;
    Display* dpy = GDK_DISPLAY_XDISPLAY(gd);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(dpy, &major, &minor, &pixmaps) || !pixmaps ||
        XShmPixmapFormat(dpy) != ZPixmap)
        return nullptr;
    int screen = DefaultScreen(dpy);
    Visual* v = DefaultVisual(dpy, screen);
    if (DefaultDepth(dpy, screen) != 24 || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
        v->blue_mask != 0xFF || ImageByteOrder(dpy) != LSBFirst)
        return nullptr;
    int n = 0;
    bool words = false;
    if (XPixmapFormatValues* f = XListPixmapFormats(dpy, &n)) {
        for (int i = 0; i < n; i++)
            if (f[i].depth == 24) words = f[i].bits_per_pixel == 32;
        XFree(f);
    }
    return words ? dpy : nullptr;
}

uint32_t* pixelsof(cairo_surface_t* s) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
}

}  // namespace

gtkcanvasstore::~gtkcanvasstore() {
    if (preparing.joinable()) preparing.join();
    dropsegment(prepared);
    for (image& im : images) drop(im);
}

void gtkcanvasstore::prepare(int32_t w, int32_t h) {
    if (preparing.joinable() || prepared.addr || w <= 0 || h <= 0 || w > maxcanvasside ||
        h > maxcanvasside || !pixmapdisplay(gdk_display_get_default()))
        return;
    preparedwidth = w;
    preparedheight = h;
    preparing = std::thread([this, bytes = size_t(w) * size_t(h) * 4] {
        segment s = makesegment(bytes);
        if (s.addr) {
            // One call maps the pages where the kernel can; the writes then
            // find them in place (and make them white, as the canvas starts).
            madvise(s.addr, bytes, MADV_POPULATE_WRITE);
            memset(s.addr, 0xFF, bytes);
        }
        prepared = s;
    });
}

bool gtkcanvasstore::makepixmap(image& im, int32_t w, int32_t h) {
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDisplay* gd = gdk_window_get_display(window);
    Display* dpy = pixmapdisplay(gd);
    if (!dpy) return false;
    size_t bytes = size_t(w) * size_t(h) * 4;
    segment s;
    if (prepared.addr && w == preparedwidth && h <= preparedheight) {
        s = prepared;
        prepared = segment{};
        givebacktail(s, bytes);
    } else {
        s = makesegment(bytes);
    }
    if (!s.addr) return false;
    XShmSegmentInfo info{};
    info.shmid = s.id;
    info.shmaddr = static_cast<char*>(s.addr);
    info.readOnly = False;
    gdk_x11_display_error_trap_push(gd);
    XShmAttach(dpy, &info);
    Pixmap pixmap = XShmCreatePixmap(dpy, GDK_WINDOW_XID(window), info.shmaddr, &info, unsigned(w),
                                     unsigned(h), 24);
    bool failed = gdk_x11_display_error_trap_pop(gd) != 0;
    cairo_surface_t* surface =
        failed
            ? nullptr
            : cairo_xlib_surface_create(dpy, pixmap, DefaultVisual(dpy, DefaultScreen(dpy)), w, h);
    if (failed || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface) cairo_surface_destroy(surface);
        gdk_x11_display_error_trap_push(gd);
        if (pixmap) XFreePixmap(dpy, pixmap);
        XShmDetach(dpy, &info);
        gdk_x11_display_error_trap_pop_ignored(gd);
        XSync(dpy, False);
        dropsegment(s);
        return false;
    }
    im.pixels = static_cast<uint32_t*>(s.addr);
    im.surface = surface;
    im.pixmap = pixmap;
    im.serverseg = info.shmseg;
    im.seg = s;
    return true;
}

uint32_t* gtkcanvasstore::allocate(int32_t w, int32_t h) {
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || w <= 0 || h <= 0) return nullptr;
    if (preparing.joinable()) preparing.join();
    image im;
    bool made = makepixmap(im, w, h);
    // The prepared memory serves the first picture or none.
    dropsegment(prepared);
    if (made) {
        images.push_back(im);
        return im.pixels;
    }
    // GDK's image for the window.
    cairo_surface_t* s =
        gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, w, h, 1);
    // The canvas's pixels are cairo's RGB24 words (the top byte unused), in
    // rows of exactly w pixels.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_RGB24 ||
        cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h ||
        cairo_image_surface_get_stride(s) != w * 4 || !cairo_image_surface_get_data(s)) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // From here on the canvas writes the pixels directly; each paint marks
    // them changed.
    cairo_surface_flush(s);
    im.pixels = pixelsof(s);
    im.surface = s;
    images.push_back(im);
    return im.pixels;
}

void gtkcanvasstore::drop(image& im) {
    // A parked picture that goes away needs no waking.
    if (parking.parked() && im.pixels == parkedpixels) {
        parking.discard();
        parkedpixels = nullptr;
    }
    if (!im.pixmap) {
        cairo_surface_destroy(im.surface);
        return;
    }
    // cairo lets go of the pixmap before the server frees it.
    Display* dpy = cairo_xlib_surface_get_display(im.surface);
    cairo_surface_finish(im.surface);
    cairo_surface_destroy(im.surface);
    XFreePixmap(dpy, im.pixmap);
    XShmSegmentInfo info{};
    info.shmseg = im.serverseg;
    info.shmid = im.seg.id;
    info.shmaddr = static_cast<char*>(im.seg.addr);
    XShmDetach(dpy, &info);
    XSync(dpy, False);
    dropsegment(im.seg);
}

void gtkcanvasstore::release(uint32_t* p) {
    for (auto at = images.begin(); at != images.end(); ++at) {
        if (at->pixels != p) continue;
        drop(*at);
        images.erase(at);
        return;
    }
}

bool gtkcanvasstore::paint(cairo_t* cr, const uint32_t* p) {
    for (image& im : images) {
        if (im.pixels != p) continue;
        cairo_surface_mark_dirty(im.surface);
        cairo_set_source_surface(cr, im.surface, 0, 0);
        // Under a scale factor, each canvas pixel becomes a block of
        // device pixels, never a blend of its neighbours.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        // The server copies the pixmap while it works through the request.
        if (im.pixmap) cairo_surface_flush(cairo_get_target(cr));
        return true;
    }
    return false;
}

void gtkcanvasstore::waitread(const uint32_t* p) {
    for (image& im : images) {
        if (im.pixels != p) continue;
        // The display reads the pixels after the request is sent.
        if (im.pixmap)
            XSync(cairo_xlib_surface_get_display(im.surface), False);
        else
            cairo_surface_flush(im.surface);
        return;
    }
}

bool gtkcanvasstore::inpixmap(const uint32_t* p) const {
    for (const image& im : images)
        if (im.pixels == p) return im.pixmap != 0;
    return false;
}

bool gtkcanvasstore::park(const uint32_t* p) {
    if (parking.parked()) return false;
    for (image& im : images) {
        if (im.pixels != p || !im.pixmap) continue;
        size_t n = size_t(cairo_xlib_surface_get_width(im.surface)) *
                   size_t(cairo_xlib_surface_get_height(im.surface));
        if (!parking.park(im.pixels, n)) return false;
        parkedpixels = im.pixels;
        return true;
    }
    return false;
}

bool gtkcanvasstore::wake() {
    parkedpixels = nullptr;
    return parking.wake();
}
