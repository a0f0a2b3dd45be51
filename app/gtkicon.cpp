#include "app/gtkicon.h"

#include "canvas/mybitmap.h"

GdkPixbuf* makeappicon(int size) {
    if (size < 16 || size > 512) return nullptr;
    mybitmap c(size, size);
    c.fill(colouryellow);
    // Three strokes in flight over a yellow ground.
    c.thickness = size / 12;
    c.pencolour = colourblack;
    int s = size;
    c.drawthickline(s / 5, s / 4, s * 4 / 5, s / 4);
    c.drawthickline(s / 2, s / 4, s / 2, s * 4 / 5);
    c.pencolour = colourred;
    c.drawthickline(s / 4, s * 3 / 4, s * 3 / 4, s / 2);
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size);
    if (!p) return nullptr;
    guchar* d = gdk_pixbuf_get_pixels(p);
    int stride = gdk_pixbuf_get_rowstride(p);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            uint32_t v = c.rows[y][x];
            guchar* q = d + y * stride + x * 3;
            q[0] = guchar(v >> 16);
            q[1] = guchar(v >> 8);
            q[2] = guchar(v);
        }
    return p;
}
