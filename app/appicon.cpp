/*
 * Draws one GBK character with the built-in stroke font in two forms: as pixels, through
 * drawcharstring on the caller's canvas, and as SVG text put together from the segments walkglyph
 * hands over, both with a line a twelfth of the side wide.
 */
#include "app/appicon.h"

#include <cstdio>

#include "font/font.h"
#include "font/glyphdraw.h"

namespace {

// 飞 in GBK.
const char fei[] = "\xB7\xC9";
// Stroke width as a share of the side.
constexpr int32_t strokeshare = 12;

}  // namespace

bool drawappicon(mybitmap& c) {
    int32_t size = c.width;
    if (c.empty() || c.height != size || size < minappicon || size > maxappicon) return false;
    c.fill(colouryellow);
    // Integer division: a side of 16 gives 1 and 512 gives 42, so minappicon keeps the pen at
    // least one pixel wide.
    c.thickness = size / strokeshare;
    c.pencolour = colourblack;
    drawcharstring(builtinfont(), c, 0, fei, size, size);
    return true;
}

std::string appiconsvg() {
    const currentfont& font = builtinfont();
    std::string path;
    char step[64];
    int32_t glyph = font.findglyph(charcode(fei));
    font.walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
        // A segment with k 0 starts a new subpath at a; the others add only b and go on from the
        // last point.
        if (k == 0) {
            snprintf(step, sizeof step, "M%d %d", int(a.x), int(a.y));
            path += path.empty() ? step : std::string(" ") + step;
        }
        snprintf(step, sizeof step, " L%d %d", int(b.x), int(b.y));
        path += step;
    });
    char width[32];
    // 128 / 12 gives "10.67".
    snprintf(width, sizeof width, "%.2f", 128.0 / strokeshare);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
           "viewBox=\"0 0 128 128\">\n"
           "  <rect width=\"128\" height=\"128\" fill=\"#ffff00\"/>\n"
           "  <path d=\"" +
           path + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"" + width +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
           "</svg>\n";
}
