/*
 * Draws the icon on a temporary canvas, then repacks its pixels into a new RGB pixbuf without
 * alpha.
 */
#include "app/gtkicon.h"

#include "app/appicon.h"

GdkPixbuf* makeappicon(int size) {
    if (size < minappicon || size > maxappicon) return nullptr;
    mybitmap c(size, size);
    if (!drawappicon(c)) return nullptr;
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
    if (!p) return nullptr;
    guchar* d = gdk_pixbuf_get_pixels(p);
    int stride = gdk_pixbuf_get_rowstride(p);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            uint32_t v = c.rows[y][x];
            // Pixbuf rows may be padded, so y steps by the stride, not size * 3.
            guchar* q = d + y * stride + x * 3;
            // The casts keep the low byte: 0x123456 gives 0x12, 0x34, 0x56.
            q[0] = guchar(v >> 16);
            q[1] = guchar(v >> 8);
            q[2] = guchar(v);
        }
    return p;
}
