#include "font/viewport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "font/settings.h"
#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"
#include "font/charcache.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "font/settings.h"

namespace {

// Far line ends are clamped here, so that the walk's differences fit int64.
constexpr int64_t farlimit = int64_t(1) << 60;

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


// The scratch store, reused by every outline on its thread.
thread_local outlinepoint store[maxoutlinepoints];
thread_local int32_t storesize = 0;

// truncate(v + 0.5) as a pixel, or false when v is not a number.
bool topixel(double v, int64_t& out) {
    if (std::isnan(v)) return false;
    double r = v + 0.5;
    if (r > farlimit) r = farlimit;
    if (r < -farlimit) r = -farlimit;
    out = int64_t(r);
    return true;
}


}  // namespace

viewport::viewport(int32_t l, int32_t t, int32_t r, int32_t b)
    : left(std::min(l, r)), top(std::min(t, b)), right(std::max(l, r)), bottom(std::max(t, b)) {}

viewport::viewport(surface* s, int32_t l, int32_t t, int32_t r, int32_t b) : viewport(l, t, r, b) {
    on = s;
}

const settings& viewport::drawsettings() const {
    static const settings startvalues;
    return on && on->set ? *on->set : startvalues;
}

void viewport::portlinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    mybitmap* c = canvas();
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
    mybitmap* c = canvas();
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
    mybitmap* c = canvas();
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
    mybitmap* c = canvas();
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
    mybitmap* c = canvas();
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
    mybitmap* c = canvas();
    if (!c || c->empty()) {
        smoothglyph(x, y, cursor, width, height);
        return;
    }
    const settings& set = drawsettings();
    double w = set.strokewidth.load();
    uint64_t wbits;
    memcpy(&wbits, &w, sizeof wbits);
    charkey key{cursor, set.fontnumber.load(), wbits,    x,        y, left, top, width,
                height, c->thickness,      c->width, c->height};
    drawcached(key, *c, [&] { smoothglyph(x, y, cursor, width, height); });
}

void viewport::portstring(int32_t x, int32_t y, const char* text, int32_t width, int32_t height) {
    if (width < mincell || width > maxcell) return;
    int32_t h = height != 0 ? height : width;
    if (h < mincell || h > maxcell || !text) return;
    // x in 64 bits: a long line runs past the int32 range.
    int64_t at = x;
    forgbkchars(text, [&](const char* p, bool wide) {
        portcharat(at, y, p, width, h);
        at += wide ? width : width / 2;
        return true;
    });
}

void viewport::clear() {
    mybitmap* c = canvas();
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

const outlinepoint* lastoutline() {
    return store;
}
int32_t lastoutlinesize() {
    return storesize;
}

strokeoutlineresult viewport::strokeoutline(int64_t x, int64_t y, int32_t cursor, int32_t width,
                                            int32_t height, double w) {
    strokeoutlineresult res;
    storesize = 0;
    const uint8_t* s = font.stream;
    int32_t length = font.streamlength;
    if (!s || cursor < 0 || cursor >= length || (s[2 * cursor + 1] & 1)) return res;

    // The stroke's entries: a leading one-point stroke is skipped (one only),
    // the end is the next stroke-end bit within strokeendsearch entries.
    int32_t first = cursor;
    if (s[2 * cursor] & 1) first++;
    if (first >= length) return res;
    int32_t last = first + 1;
    int32_t searchend = int32_t(std::min<int64_t>(int64_t(first) + strokeendsearch, length - 1));
    if (last > searchend) last = first;
    while (last < searchend && !(s[2 * last] & 1)) last++;
    res.drawn = true;
    res.n = last - first + 1;
    res.endsglyph = s[2 * last + 1] & 1;
    res.next = last + 1;

    // The points drawn: the whole stroke, or as much as the store holds.
    int32_t n = std::min(res.n, maxoutlinestrokepoints);
    int32_t end = first + n - 1;
    bool closed = closedstroke(s + 2 * first, s + 2 * end);
    outlinepoint p[maxoutlinestrokepoints];
    for (int32_t k = 0; k < n; k++) {
        p[k].x = (s[2 * (first + k)] >> 1) * double(width) * fontscale + double(x);
        p[k].y = (s[2 * (first + k) + 1] >> 1) * double(height) * fontscale + double(y);
    }
    outlinerules rules;
    rules.endstyle = drawsettings().fontnumber.load();
    outlinepoint* o = store;
    buildoutline(
        n, closed, w * 0.5, rules, [&](int32_t k) { return p[k]; },
        [&](int32_t i, outlinepoint q) { o[i] = q; });
    storesize = 10 * n - 9;

    // One open polyline.
    for (int32_t k = 1; k < storesize; k++) {
        int64_t x0, y0, x1, y1;
        if (topixel(o[k - 1].x, x0) && topixel(o[k - 1].y, y0) && topixel(o[k].x, x1) &&
            topixel(o[k].y, y1))
            portthicklinefar(x0, y0, x1, y1);
    }
    return res;
}

void viewport::smoothglyph(int32_t x, int32_t y, int32_t cursor, int32_t width, int32_t height) {
    for (;;) {
        double w = drawsettings().strokewidth.load();
        strokeoutlineresult r = strokeoutline(x, y, cursor, width, height, w);
        if (!r.drawn) return;
        // Nested outlines every 2 pixels down to a pen of 1.
        for (int32_t k = 1; k < maxoutlinesperstroke && w - 2.0 * k >= 1; k++)
            strokeoutline(x, y, cursor, width, height, w - 2.0 * k);
        cursor = r.next;
        if (r.endsglyph) return;
    }
}

