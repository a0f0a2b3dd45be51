#include "app/gtkicon.h"

#include "canvas/mybitmap.h"
#include "font/font.h"
#include "font/glyphdraw.h"

GdkPixbuf* makeappicon(int size) {
    if (size < 16 || size > 512) return nullptr;
    // 飞 in thick strokes of the built-in font on the yellow ground.
    mybitmap c(size, size);
    c.fill(colouryellow);
    c.thickness = size / 12;
    c.pencolour = colourblack;
    const char fei[] = "\xB7\xC9";
    drawcharstring(c, 0, fei, size, size);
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
