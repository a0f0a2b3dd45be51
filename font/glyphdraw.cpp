#include "font/glyphdraw.h"

#include <stdexcept>

#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"
#include "font/font.h"

namespace {

// Font units to pixels: 1/128.
constexpr double fontscale = 0.0078125;

// The pixels of mybitmap::drawline and drawthickline, for end points that
// may lie beyond the int32 range (a wide cell far left or right).
void canvasline(mybitmap& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (c.empty()) return;
    uint32_t pen = c.pencolour;
    linewalk::walk(x0, y0, x1, y1, 0, c.width, 0, c.height,
                   [&](int64_t x, int64_t y) { c.plot(int32_t(x), int32_t(y), pen); });
}

void canvasthickline(mybitmap& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (c.empty()) return;
    int32_t r = c.thickness / 2;
    if (r <= 0) r = 1;
    brush s = brushstamp(r);
    uint32_t pen = c.pencolour;
    linewalk::walk(x0, y0, x1, y1, -int64_t(r), int64_t(c.width) + r, -int64_t(r),
                   int64_t(c.height) + r, [&](int64_t x, int64_t y) {
                       for (const brushoffset* o = s.get(); o->dx >= 0; o++)
                           c.plot(int32_t(x - r + o->dx), int32_t(y - r + o->dy), pen);
                   });
}

template <class linefn>
int32_t drawglyphwith(int32_t x, int32_t glyph, int32_t width, int32_t height, linefn line) {
    double h = height != 0 ? height : width;
    auto px = [&](fontpoint p) { return int64_t(p.x * double(width) * fontscale + x); };
    auto py = [&](fontpoint p) { return int64_t(p.y * h * fontscale); };
    return walkglyph(glyph,
                     [&](fontpoint a, fontpoint b, int32_t) { line(px(b), py(b), px(a), py(a)); });
}

}  // namespace

int32_t drawglyph(mybitmap& canvas, int32_t x, int32_t glyph, int32_t width, int32_t height) {
    return drawglyphwith(x, glyph, width, height,
                         [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
                             canvasline(canvas, x0, y0, x1, y1);
                         });
}

int32_t drawglyphthick(mybitmap& canvas, int32_t x, int32_t glyph, int32_t width, int32_t height) {
    return drawglyphwith(x, glyph, width, height,
                         [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
                             canvasthickline(canvas, x0, y0, x1, y1);
                         });
}

void drawcharstring(mybitmap& canvas, int32_t x, const char* text, int32_t width, int32_t height) {
    if (font.glyphcount == 0 && font.streamlength == 0)
        throw std::runtime_error("error to get font");
    if (!text || !text[0]) return;
    // The terminating zero is the second byte of a one-byte character.
    uint16_t code = uint16_t(uint8_t(text[0]) | uint8_t(text[1]) << 8);
    int32_t glyph = findglyph(code);
    if (glyph == noglyph) return;
    if (canvas.thickness > 1)
        drawglyphthick(canvas, x, glyph, width, height);
    else
        drawglyph(canvas, x, glyph, width, height);
}

void drawcode(mybitmap& canvas, int32_t x, uint16_t code, int32_t width, int32_t height) {
    int32_t glyph = findglyph(code);
    if (glyph == noglyph) return;
    drawglyph(canvas, x, glyph, width, height);
}
