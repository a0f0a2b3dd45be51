#include "font/viewport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "app/mybitmapwin.h"
#include "app/settings.h"
#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"
#include "font/charcache.h"
#include "font/font.h"

namespace {

// Font units to pixels: 1/128.
constexpr double fontscale = 0.0078125;
// Far line ends are clamped here, so that the walk's differences fit int64.
constexpr int64_t farlimit = int64_t(1) << 60;
// Cells accepted by portstring, pixels.
constexpr int32_t mincell = 2;
constexpr int32_t maxcell = 5000;

int64_t clampfar(int64_t v) {
    return std::clamp(v, -farlimit, farlimit);
}

// Radius of portdot: thickness / 2, at least 1.
int64_t dotradius(const mybitmap& c) {
    int64_t r = c.thickness / 2;
    return r <= 0 ? 1 : r;
}

// While a character is recorded for the cache, this thread's pixels go to
// the recorder instead of the canvas.
thread_local pixelrecorder* recording = nullptr;

// Canvas row y, columns x0 .. x1 (any values: clipped to the canvas here)
// plotted with the pen, or recorded.
inline __attribute__((always_inline)) void putspan(mybitmap& c, int64_t y, int64_t x0, int64_t x1,
                                                   uint32_t pen) {
    if (y < 0 || y >= c.height) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= c.width) x1 = c.width - 1;
    if (x0 > x1) return;
    if (recording)
        recording->add(int32_t(y), int32_t(x0), int32_t(x1));
    else
        c.plotspan(int32_t(y), int32_t(x0), int32_t(x1), pen);
}

// Draws one character through the cache: replays the pixels stored under
// key, or records what draw() plots, replays and stores it. Straight
// draw() when the cache cannot be used.
template <class drawfn>
void drawcached(const charkey& key, mybitmap& c, drawfn draw) {
    if (recording || !charcacheusable()) {
        draw();
        return;
    }
    if (replaycachedchar(key, c, c.pencolour)) return;
    thread_local pixelrecorder recorder;
    if (!recorder.start(c.width, c.height)) {
        draw();
        return;
    }
    struct recordinto {
        explicit recordinto(pixelrecorder* r) { recording = r; }
        ~recordinto() { recording = nullptr; }
    };
    {
        recordinto on(&recorder);
        draw();
    }
    std::vector<pixelspan> spans = recorder.finish();
    replayspans(c, spans.data(), spans.size(), c.pencolour);
    storecachedchar(key, std::move(spans));
}

bool fitsint32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

viewport::viewport(int32_t l, int32_t t, int32_t r, int32_t b)
    : left(std::min(l, r)), top(std::min(t, b)), right(std::max(l, r)), bottom(std::max(t, b)) {}

void viewport::portlinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    mybitmap* c = programcanvas;
    if (!c || c->empty()) return;
    uint32_t pen = c->pencolour;
    int64_t l = left, t = top;
    x0 = clampfar(x0), y0 = clampfar(y0), x1 = clampfar(x1), y1 = clampfar(y1);
    // A row: the walk's points are x0 .. x1 on it, one span.
    if (y0 == y1) {
        putspan(*c, t + y0, l + std::min(x0, x1), l + std::max(x0, x1), pen);
        return;
    }
    linewalk::walk(x0, y0, x1, y1, -l, c->width - l, -t, c->height - t,
                   [&](int64_t x, int64_t y) { putspan(*c, t + y, l + x, l + x, pen); });
}

void viewport::portline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    portlinefar(x0, y0, x1, y1);
}

void viewport::portdotfar(int64_t x, int64_t y) {
    mybitmap* c = programcanvas;
    if (!c || c->empty()) return;
    int64_t r = dotradius(*c);
    x = clampfar(x);
    // Rows y - r + 1 .. y + r - 1; only those on the canvas can show anything.
    int64_t first = std::max(y - r + 1, -int64_t(top));
    int64_t last = std::min(y + r - 1, int64_t(c->height) - 1 - top);
    for (int64_t row = first; row <= last; row++) {
        int64_t e = row - y;
        int64_t h = int64_t(std::sqrt(double(r * r - e * e)) + 0.5);
        putspan(*c, top + row, left + x - h, left + x + h, c->pencolour);
    }
}

void viewport::portdot(int32_t x, int32_t y) {
    portdotfar(x, y);
}

void viewport::portthicklinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    mybitmap* c = programcanvas;
    if (!c || c->empty()) return;
    // A dot reaches r pixels from its centre: walk only the points whose
    // dot can touch the canvas.
    int64_t r = dotradius(*c);
    int64_t l = left, t = top;
    x0 = clampfar(x0), y0 = clampfar(y0), x1 = clampfar(x1), y1 = clampfar(y1);
    if (r == 1) {
        // The dot of radius 1 is the one row x - 1 .. x + 1.
        uint32_t pen = c->pencolour;
        linewalk::walk(
            x0, y0, x1, y1, -l - 1, c->width - l + 1, -t - 1, c->height - t + 1,
            [&](int64_t x, int64_t y) { putspan(*c, t + y, l + x - 1, l + x + 1, pen); });
        return;
    }
    linewalk::walk(x0, y0, x1, y1, -l - r, c->width - l + r, -t - r, c->height - t + r,
                   [&](int64_t x, int64_t y) { portdotfar(x, y); });
}

void viewport::portthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    portthicklinefar(x0, y0, x1, y1);
}

void viewport::portglyph(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    double h = height != 0 ? height : width;
    auto px = [&](fontpoint p) { return int64_t(p.x * double(width) * fontscale + x + 0.5); };
    auto py = [&](fontpoint p) { return int64_t(p.y * h * fontscale + y + 0.5); };
    walkglyph(glyph,
              [&](fontpoint a, fontpoint b, int32_t) { portlinefar(px(b), py(b), px(a), py(a)); });
}

void viewport::portglyphred(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    mybitmap* c = programcanvas;
    if (!c) return;
    uint32_t pen = c->pencolour;
    double h = height != 0 ? height : width;
    auto px = [&](fontpoint p) { return int64_t(p.x * double(width) * fontscale + x); };
    auto py = [&](fontpoint p) { return int64_t(p.y * h * fontscale + y); };
    walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
        int64_t ax = px(a), ay = py(a), bx = px(b), by = py(b);
        // The stroke's colour follows its first segment.
        if (k == 0) {
            int64_t dx = ax > bx ? ax - bx : bx - ax;
            int64_t dy = ay > by ? ay - by : by - ay;
            c->pencolour = dx > dy ? colourred : pen;
        }
        portlinefar(bx, by, ax, ay);
    });
}

void viewport::portglyphthick(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    double h = height != 0 ? height : width;
    auto px = [&](fontpoint p) { return int64_t(p.x * double(width) * fontscale + x); };
    auto py = [&](fontpoint p) { return int64_t(p.y * h * fontscale + y); };
    walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        portthicklinefar(px(b), py(b), px(a), py(a));
    });
}

void viewport::portcharat(int64_t x, int64_t y, const char* text, int32_t width, int32_t height) {
    if (font.glyphcount == 0 && font.streamlength == 0)
        throw std::runtime_error("error to get font");
    if (!text) return;
    int32_t glyph = findglyph(charcode(text));
    if (glyph == noglyph) return;
    mybitmap* c = programcanvas;
    if (!c) return;
    uint32_t pen = c->pencolour;
    if (c->thickness >= 2) {
        portglyphthick(x, y, glyph, width, height);
    } else if (redhorizontals) {
        portglyphred(x, y, glyph, width, height);
    } else if (fitsint32(x) && fitsint32(y)) {
        charkey key{glyph, -1,    0,      int32_t(x),   int32_t(y), left,
                    top,   width, height, c->thickness, c->width,   c->height};
        drawcached(key, *c, [&] { portglyph(x, y, glyph, width, height); });
    } else {
        portglyph(x, y, glyph, width, height);
    }
    c->pencolour = pen;
}

void viewport::portchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height) {
    portcharat(x, y, text, width, height);
}

void viewport::portsmoothchar(int32_t x, int32_t y, const char* text, int32_t width,
                              int32_t height) {
    if (font.glyphcount == 0 && font.streamlength == 0)
        throw std::runtime_error("error to get font");
    if (!text) return;
    int32_t cursor = findglyph(charcode(text));
    if (cursor == noglyph) return;
    mybitmap* c = programcanvas;
    if (!c || c->empty()) {
        smoothglyph(x, y, cursor, width, height);
        return;
    }
    double w = strokewidth.load();
    uint64_t wbits;
    memcpy(&wbits, &w, sizeof wbits);
    charkey key{cursor, fontnumber.load(), wbits,    x,        y, left, top, width,
                height, c->thickness,      c->width, c->height};
    drawcached(key, *c, [&] { smoothglyph(x, y, cursor, width, height); });
}

void viewport::portstring(int32_t x, int32_t y, const char* text, int32_t width, int32_t height) {
    if (width < mincell || width > maxcell) return;
    int32_t h = height != 0 ? height : width;
    if (h < mincell || h > maxcell || !text) return;
    // x in 64 bits: a long line runs past the int32 range.
    int64_t at = x;
    for (size_t i = 0; text[i];) {
        portcharat(at, y, text + i, width, h);
        if (uint8_t(text[i]) >= 0x80) {
            if (!text[i + 1]) break;
            i += 2;
            at += width;
        } else {
            i += 1;
            at += width / 2;
        }
    }
}

void viewport::clear() {
    mybitmap* c = programcanvas;
    if (!c) return;
    int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    c->pencolour = colourwhite;
    // Rows min(0, h) .. max(0, h); only those on the canvas can show anything.
    int64_t first = std::max(std::min<int64_t>(0, h), -int64_t(top));
    int64_t last = std::min(std::max<int64_t>(0, h), int64_t(c->height) - 1 - top);
    for (int64_t r = first; r <= last; r++)
        portlinefar(std::min<int64_t>(0, w), r, std::max<int64_t>(0, w), r);
    c->pencolour = colouryellow;
    portthicklinefar(0, 0, w, 0);
    portthicklinefar(0, h, w, h);
    portthicklinefar(0, 0, 0, h);
    portthicklinefar(w, 0, w, h);
    c->pencolour = colourblack;
}
