/*
 * Turns a character code into lines on a canvas. A code is first looked up with glyphfont, which
 * yields a stream position and the font holding it; one shared walk then scales each segment into
 * the cell and hands it to a thin or thick line routine.
 */
#include "font/glyphdraw.h"

#include <stdexcept>

#include "canvas/mybitmap.h"
#include "font/extrafont.h"
#include "font/font.h"

namespace {

// The pen is the only difference between the two callers, so it comes in as line; the result is
// walkglyph's own.
template <class linefn>
int32_t drawglyphwith(const currentfont& font, int32_t x, int32_t glyph, int32_t width,
                      int32_t height, linefn line) {
    glyphscale g(x, 0, width, height);
    return font.walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        line(g.px(b), g.py(b), g.px(a), g.py(a));
    });
}

}  // namespace

int32_t drawglyph(const currentfont& font, mybitmap& canvas, int32_t x, int32_t glyph,
                  int32_t width, int32_t height) {
    return drawglyphwith(font, x, glyph, width, height,
                         [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
                             canvas.drawlinefar(x0, y0, x1, y1);
                         });
}

int32_t drawglyphthick(const currentfont& font, mybitmap& canvas, int32_t x, int32_t glyph,
                       int32_t width, int32_t height) {
    return drawglyphwith(font, x, glyph, width, height,
                         [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
                             canvas.drawthicklinefar(x0, y0, x1, y1);
                         });
}

// Bytes B0 A1 give code 0xA1B0; "A" and its terminator give 0x0041.
void drawcharstring(const currentfont& font, mybitmap& canvas, int32_t x, const char* text,
                    int32_t width, int32_t height) {
    // Checked before the text, so a bad font throws even when the text is empty.
    requiredrawablefont(font);
    if (!text || !text[0]) return;
    // The terminating zero is the second byte of a one-byte character.
    uint16_t code = uint16_t(uint8_t(text[0]) | uint8_t(text[1]) << 8);
    int32_t glyph;
    // The position in glyph belongs to from, which may not be font, so drawing must use from.
    const currentfont& from = glyphfont(font, code, glyph);
    if (glyph == noglyph) return;
    if (canvas.thickness > 1)
        drawglyphthick(from, canvas, x, glyph, width, height);
    else
        drawglyph(from, canvas, x, glyph, width, height);
}

void drawcode(const currentfont& font, mybitmap& canvas, int32_t x, uint16_t code, int32_t width,
              int32_t height) {
    int32_t glyph;
    const currentfont& from = glyphfont(font, code, glyph);
    if (glyph == noglyph) return;
    drawglyph(from, canvas, x, glyph, width, height);
}
