#include "font/viewport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
// the recorder instead of the canvas, clipped to the recorder's area.
thread_local pixelrecorder* recording = nullptr;

// The area drawing is clipped to: the recorder's while recording, else the
// canvas.
inline int64_t areawidth(const mybitmap& c) {
    return recording ? recording->width : c.width;
}
inline int64_t areaheight(const mybitmap& c) {
    return recording ? recording->height : c.height;
}

// Whether a recording is on and its area holds the box x0 .. x1, y0 .. y1
// (canvas coordinates).
inline bool recordsinside(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return recording && x0 >= 0 && y0 >= 0 && x1 < recording->width && y1 < recording->height;
}

// Notes a line end (viewport coordinates) while recording.
inline void noteend(int64_t x, int64_t y) {
    if (!recording) return;
    recording->minx = std::min(recording->minx, x);
    recording->miny = std::min(recording->miny, y);
}

// Canvas row y, columns x0 .. x1 (any values: clipped to the area here)
// plotted with the pen, or recorded.
inline __attribute__((always_inline)) void putspan(mybitmap& c, int64_t y, int64_t x0, int64_t x1,
                                                   uint32_t pen) {
    if (recording) {
        pixelrecorder& r = *recording;
        if (y < 0 || y >= r.height || x0 < 0 || x1 >= r.width) {
            r.spilled = true;
            if (y < 0 || y >= r.height) return;
            if (x0 < 0) x0 = 0;
            if (x1 >= r.width) x1 = r.width - 1;
            if (x0 > x1) return;
        }
        r.add(int32_t(y), int32_t(x0), int32_t(x1));
        return;
    }
    if (y < 0 || y >= c.height) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= c.width) x1 = c.width - 1;
    if (x0 > x1) return;
    c.plotspan(int32_t(y), int32_t(x0), int32_t(x1), pen);
}

// minx and miny of a free entry whose character did not fit its box.
constexpr int64_t nevermoves = -(int64_t(1) << 62);

struct recordinto {
    explicit recordinto(pixelrecorder* r) { recording = r; }
    ~recordinto() { recording = nullptr; }
};

// Room around a cell in the box a free entry is recorded in: the cell's
// larger side (a negative size draws the glyph backwards), twice the pen
// (mitres reach out to twice the half width, flared ends 1.2 times it) and
// a margin for the dots.
int64_t boxmargin(int32_t width, int32_t height, double pen) {
    double m = std::max(std::fabs(double(width)), std::fabs(double(height))) + 8;
    if (pen > 0) m += 2 * pen;
    return m < double(maxrecordedpixels) ? int64_t(m) : int64_t(maxrecordedpixels);
}

// Draws one character through the cache. key holds everything but the
// position (see font/charcache.h); the cell is at (x, y) of port.
// draw(at, x, y) draws it the straightforward way on viewport at with the
// cell at (x, y). A free entry is replayed moved, or recorded in a box
// around the cell; a character too near the top or left edge for it, or
// too big for its box, goes through an anchored entry. Straight draw()
// when the cache cannot be used. With only set, nothing is drawn and the
// canvas is only read: the entries the draw would replay are recorded
// where missing, and *only gets the free entry's least line end.
template <class drawfn>
void drawcached(const viewport& port, charkey key, int64_t x, int64_t y, double pen, mybitmap& c,
                drawfn draw, cachereach* only = nullptr) {
    if (recording || !charcacheusable(*port.on)) {
        if (!only) draw(port, x, y);
        return;
    }
    bool infit = x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX;
    int64_t m = boxmargin(key.width, key.height, pen);
    int64_t bw = 2 * m + std::abs(int64_t(key.width)), bh = 2 * m + std::abs(int64_t(key.height));
    bool boxable = bw * bh <= maxrecordedpixels;
    if (boxable) {
        cachereplay r =
            only ? findcachedchar(key, x, y, &only->minx, &only->miny)
                 : replaycachedchar(key, c, c.pencolour, port.left + x, port.top + y, x, y);
        if (only && r != cachereplay::missing) only->known = true;
        if (r == cachereplay::replayed) return;
        if (r == cachereplay::missing) {
            thread_local pixelrecorder box;
            if (box.start(int32_t(bw), int32_t(bh))) {
                viewport at(port.on, 0, 0, 0, 0);
                {
                    recordinto on(&box);
                    draw(at, m, m);
                }
                bool fits = !box.spilled && box.minx >= 0 && box.miny >= 0;
                int64_t minx = box.minx - m, miny = box.miny - m;
                std::vector<pixelspan> spans = box.finish();
                // A character that drew nothing fits every cell.
                if (spans.empty()) minx = miny = 0;
                if (!fits) {
                    // Kept as an entry that no cell can use, so that the
                    // next draw goes to the anchored entry at once.
                    storecachedchar(key, {}, nevermoves, nevermoves);
                } else {
                    for (pixelspan& s : spans)
                        s.y -= int32_t(m), s.x0 -= int32_t(m), s.x1 -= int32_t(m);
                    if (only) *only = {true, minx, miny};
                    if (x + minx < 0 || y + miny < 0)
                        boxable = false;  // recorded for later cells; this one is anchored
                    else if (!only)
                        replayspansat(c, spans.data(), spans.size(), c.pencolour, port.left + x,
                                      port.top + y);
                    storecachedchar(key, std::move(spans), minx, miny);
                    if (boxable) return;
                }
            }
        }
    }
    if (!infit) {
        if (!only) draw(port, x, y);
        return;
    }
    key.x = int32_t(x);
    key.y = int32_t(y);
    key.left = port.left;
    key.top = port.top;
    key.canvaswidth = c.width;
    key.canvasheight = c.height;
    key.anchored = 1;
    if (only ? findcachedchar(key) != cachereplay::missing
             : replaycachedchar(key, c, c.pencolour) == cachereplay::replayed)
        return;
    thread_local pixelrecorder recorder;
    if (!recorder.start(c.width, c.height)) {
        if (!only) draw(port, x, y);
        return;
    }
    {
        recordinto on(&recorder);
        draw(port, x, y);
    }
    std::vector<pixelspan> spans = recorder.finish();
    if (!only) replayspans(c, spans.data(), spans.size(), c.pencolour);
    storecachedchar(key, std::move(spans));
}

// Cell positions are clamped here, so that a pixel (below 2^60) plus the
// position fits int64.
constexpr int64_t farcell = int64_t(1) << 61;
// The scratch store, reused by every outline on its thread.
thread_local outlinepoint store[maxoutlinepoints];
thread_local int32_t storesize = 0;
// The pixel truncate(v + 0.5 + at) for v relative to the whole pixel at,
// taken exactly: with s = v + 0.5 (the one rounding, the same wherever the
// cell lies), s + at >= 0 exactly when floor(s) + at >= 0, and then its
// truncation is floor(s) + at; below 0 it is ceil(s) + at. So the pixels of
// a cell moved by whole pixels move with it wherever they stay at 0 or
// beyond (font/charcache.h relies on this). False when v is not a number.
bool topixel(double v, int64_t at, int64_t& out) {
    if (std::isnan(v)) return false;
    double s = v + 0.5;
    if (s > farlimit) s = farlimit;
    if (s < -farlimit) s = -farlimit;
    // floor and ceil by way of the truncation, exact below 2^60.
    int64_t t = int64_t(s);
    int64_t f = double(t) > s ? t - 1 : t;
    out = f + at >= 0 ? f + at : (double(t) < s ? t + 1 : t) + at;
    return true;
}

// topixel for the count points of o and the cell at (ax, ay), where every
// coordinate v has |v + 0.5| < 2^29 and |ax|, |ay| < 2^29: there the
// truncation is the one of 32 bits and no sum overflows, so these are
// topixel's pixels, operation for operation. x and y of point k go to
// xy[2k], xy[2k + 1]; lo and hi get the least and greatest x and y of points
// 1 .. count - 1 (count >= 2). False when a coordinate is outside that
// range or not a number.
bool outlinepixels(const outlinepoint* o, int32_t count, int32_t ax, int32_t ay, int32_t* xy,
                   int32_t* lo, int32_t* hi) {
    constexpr double near = double(1 << 29);
#ifdef __SSE2__
    // Both coordinates of a point at once.
    const __m128d half = _mm_set1_pd(0.5), limit = _mm_set1_pd(near);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    const __m128i at = _mm_setr_epi32(ax, ay, 0, 0);
    __m128d inside = _mm_castsi128_pd(_mm_set1_epi32(-1));
    auto pixels = [&](__m128d s) {
        __m128i t = _mm_cvttpd_epi32(s);
        __m128d back = _mm_cvtepi32_pd(t);
        // The comparisons' 64-bit masks as 32-bit lanes 0 and 1 (-1 where true).
        __m128i above = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(back, s)), 0x08);
        __m128i below = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(back, s)), 0x08);
        __m128i f = _mm_add_epi32(_mm_add_epi32(t, above), at);  // floor(s) + at
        __m128i e = _mm_add_epi32(_mm_sub_epi32(t, below), at);  // ceil(s) + at
        __m128i negative = _mm_srai_epi32(f, 31);
        return _mm_or_si128(_mm_and_si128(negative, e), _mm_andnot_si128(negative, f));
    };
    auto point = [&](int32_t k) {
        __m128d s = _mm_add_pd(_mm_loadu_pd(&o[k].x), half);
        inside = _mm_and_pd(inside, _mm_cmplt_pd(_mm_and_pd(s, magnitude), limit));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(xy + 2 * k), pixels(s));
        return s;
    };
    point(0);
    // The pixel is the truncation toward zero of s + at (floor where that
    // is at least 0, else ceil), which never falls as s grows: the least
    // and greatest pixels are those of the least and greatest s.
    __m128d least = point(1), most = least;
    for (int32_t k = 2; k < count; k++) {
        __m128d s = point(k);
        least = _mm_min_pd(least, s);
        most = _mm_max_pd(most, s);
    }
    if (_mm_movemask_pd(inside) != 3) return false;
    __m128i a = pixels(least), b = pixels(most);
    lo[0] = _mm_cvtsi128_si32(a);
    lo[1] = _mm_cvtsi128_si32(_mm_srli_si128(a, 4));
    hi[0] = _mm_cvtsi128_si32(b);
    hi[1] = _mm_cvtsi128_si32(_mm_srli_si128(b, 4));
    return true;
#else
    auto pixel = [](double s, int32_t at) {
        int32_t t = int32_t(s);
        double back = double(t);
        int32_t f = t - int32_t(back > s) + at;
        int32_t e = t + int32_t(back < s) + at;
        return f >= 0 ? f : e;
    };
    lo[0] = lo[1] = INT32_MAX;
    hi[0] = hi[1] = INT32_MIN;
    for (int32_t k = 0; k < count; k++) {
        double sx = o[k].x + 0.5, sy = o[k].y + 0.5;
        if (!(std::fabs(sx) < near && std::fabs(sy) < near)) return false;
        int32_t x = pixel(sx, ax), y = pixel(sy, ay);
        xy[2 * k] = x, xy[2 * k + 1] = y;
        if (k == 0) continue;
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    }
    return true;
#endif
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
        noteend(std::min(x0, x1), y0);
        putspan(*c, t + y0, l + std::min(x0, x1), l + std::max(x0, x1), pen);
        return;
    }
    noteend(std::min(x0, x1), std::min(y0, y1));
    if (recordsinside(l + std::min(x0, x1), t + std::min(y0, y1), l + std::max(x0, x1),
                      t + std::max(y0, y1))) {
        recording->addline(int32_t(l + x0), int32_t(t + y0), int32_t(l + x1), int32_t(t + y1), 0);
        return;
    }
    linewalk::walk(x0, y0, x1, y1, -l, areawidth(*c) - l, -t, areaheight(*c) - t,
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
    int64_t last = std::min(y + r - 1, areaheight(*c) - 1 - top);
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
    noteend(std::min(x0, x1), std::min(y0, y1));
    int64_t w = areawidth(*c), h = areaheight(*c);
    if (r == 1) {
        // The dot of radius 1 is the one row x - 1 .. x + 1.
        if (recordsinside(l + std::min(x0, x1) - 1, t + std::min(y0, y1), l + std::max(x0, x1) + 1,
                          t + std::max(y0, y1))) {
            recording->addline(int32_t(l + x0), int32_t(t + y0), int32_t(l + x1), int32_t(t + y1),
                               1);
            return;
        }
        uint32_t pen = c->pencolour;
        if (!recording && y0 == y1) {
            // A row: the union of the dashes of x0 .. x1 is one span (a
            // pixel plotted again changes nothing), clipped as they are.
            putspan(*c, t + y0, l + std::min(x0, x1) - 1, l + std::max(x0, x1) + 1, pen);
            return;
        }
        linewalk::walk(
            x0, y0, x1, y1, -l - 1, w - l + 1, -t - 1, h - t + 1,
            [&](int64_t x, int64_t y) { putspan(*c, t + y, l + x - 1, l + x + 1, pen); });
        return;
    }
    linewalk::walk(x0, y0, x1, y1, -l - r, w - l + r, -t - r, h - t + r,
                   [&](int64_t x, int64_t y) { portdotfar(x, y); });
}

bool viewport::recordpolyline(const int64_t* px, const int64_t* py, const bool* ok, int32_t n,
                              bool withcentre) {
    mybitmap* c = canvas();
    if (!recording || !c || c->empty() || dotradius(*c) != 1 || n <= 0) return false;
    // The box of the points, and the least coordinates of points 1 .. n - 1.
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    int64_t mx = INT64_MAX, my = INT64_MAX;
    bool allok = true;
    for (int32_t k = 0; k < n; k++) {
        if (!ok[k]) {
            allok = false;
            continue;
        }
        x0 = std::min(x0, px[k]), x1 = std::max(x1, px[k]);
        y0 = std::min(y0, py[k]), y1 = std::max(y1, py[k]);
        if (k == 0) continue;
        mx = std::min(mx, px[k]);
        my = std::min(my, py[k]);
    }
    if (x0 > x1) return true;  // nothing to draw
    if (!recordsinside(left + x0 - 1, top + y0, left + x1 + 1, top + y1)) return false;
    // The same dashes as portthicklinefar line by line, and the least end
    // of the lines drawn for the recorder.
    pixelrecorder& r = *recording;
    int32_t l = left, t = top;
    // The box of every point holds the box of the lines drawn.
    r.xlo = std::min(r.xlo, int32_t(l + x0 - 1));
    r.xhi = std::max(r.xhi, int32_t(l + x1 + 1));
    r.ylo = std::min(r.ylo, int32_t(t + y0));
    r.yhi = std::max(r.yhi, int32_t(t + y1));
    if (allok && n >= 2) {
        // Every line but the centre lines left out is drawn: each point is
        // an end of one, but for point 0 without them.
        for (int32_t k = 1, phase = 1; k < n; k++, phase = phase == 10 ? 1 : phase + 1) {
            if (phase == 1 && !withcentre) continue;
            r.walkline(int32_t(l + px[k - 1]), int32_t(t + py[k - 1]), int32_t(l + px[k]),
                       int32_t(t + py[k]), 1);
        }
        if (withcentre) mx = std::min(mx, px[0]), my = std::min(my, py[0]);
        noteend(mx, my);
        return true;
    }
    bool any = false;
    mx = INT64_MAX, my = INT64_MAX;
    for (int32_t k = 1, phase = 1; k < n; k++, phase = phase == 10 ? 1 : phase + 1) {
        if ((phase == 1 && !withcentre) || !ok[k - 1] || !ok[k]) continue;
        r.walkline(int32_t(l + px[k - 1]), int32_t(t + py[k - 1]), int32_t(l + px[k]),
                   int32_t(t + py[k]), 1);
        mx = std::min(mx, std::min(px[k - 1], px[k]));
        my = std::min(my, std::min(py[k - 1], py[k]));
        any = true;
    }
    if (any) noteend(mx, my);
    return true;
}

void viewport::portthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    portthicklinefar(x0, y0, x1, y1);
}

void viewport::portglyph(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    double h = height != 0 ? height : width;
    auto px = [&](fontpoint p) { return int64_t(p.x * double(width) * fontscale + x + 0.5); };
    auto py = [&](fontpoint p) { return int64_t(p.y * h * fontscale + y + 0.5); };
    mybitmap* c = canvas();
    if (!recording || !c || c->empty()) {
        drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
            portlinefar(px(b), py(b), px(a), py(a));
        });
        return;
    }
    // While recording: the glyph's lines (each from its later point back to
    // the earlier one) collected first; when all of them lie inside the
    // recorder they go there without the clipping and the bookkeeping of
    // each line.
    struct segment {
        int64_t x0, y0, x1, y1;
    };
    thread_local std::vector<segment> lines;
    lines.clear();
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        segment g{px(b), py(b), px(a), py(a)};
        lines.push_back(g);
        x0 = std::min(x0, std::min(g.x0, g.x1)), x1 = std::max(x1, std::max(g.x0, g.x1));
        y0 = std::min(y0, std::min(g.y0, g.y1)), y1 = std::max(y1, std::max(g.y0, g.y1));
    });
    if (lines.empty()) return;
    if (!recordsinside(left + x0, top + y0, left + x1, top + y1)) {
        for (const segment& g : lines) portlinefar(g.x0, g.y0, g.x1, g.y1);
        return;
    }
    pixelrecorder& r = *recording;
    int32_t l = left, t = top;
    r.xlo = std::min(r.xlo, int32_t(l + x0));
    r.xhi = std::max(r.xhi, int32_t(l + x1));
    r.ylo = std::min(r.ylo, int32_t(t + y0));
    r.yhi = std::max(r.yhi, int32_t(t + y1));
    noteend(x0, y0);
    for (const segment& g : lines)
        r.walkline(int32_t(l + g.x0), int32_t(t + g.y0), int32_t(l + g.x1), int32_t(t + g.y1), 0);
}

void viewport::portglyphred(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    mybitmap* c = canvas();
    if (!c) return;
    uint32_t pen = c->pencolour;
    double h = height != 0 ? height : width;
    auto px = [&](fontpoint p) { return int64_t(p.x * double(width) * fontscale + x); };
    auto py = [&](fontpoint p) { return int64_t(p.y * h * fontscale + y); };
    drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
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
    drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        portthicklinefar(px(b), py(b), px(a), py(a));
    });
}

void viewport::portcharat(int64_t x, int64_t y, const char* text, int32_t width, int32_t height) {
    const currentfont& font = drawfont();
    if (font.glyphcount == 0 && font.streamlength == 0)
        throw std::runtime_error("error to get font");
    if (!text) return;
    int32_t glyph = font.findglyph(charcode(text));
    if (glyph == noglyph) return;
    mybitmap* c = canvas();
    if (!c) return;
    uint32_t pen = c->pencolour;
    if (c->thickness >= 2) {
        portglyphthick(x, y, glyph, width, height);
    } else if (redhorizontals) {
        portglyphred(x, y, glyph, width, height);
    } else {
        plaincached(x, y, glyph, width, height, *c, nullptr);
    }
    c->pencolour = pen;
}

void viewport::portchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height) {
    portcharat(x, y, text, width, height);
}

void viewport::portsmoothchar(int32_t x, int32_t y, const char* text, int32_t width,
                              int32_t height) {
    const currentfont& font = drawfont();
    if (font.glyphcount == 0 && font.streamlength == 0)
        throw std::runtime_error("error to get font");
    if (!text) return;
    int32_t cursor = font.findglyph(charcode(text));
    if (cursor == noglyph) return;
    mybitmap* c = canvas();
    if (!c || c->empty()) {
        smoothglyph(x, y, cursor, width, height);
        return;
    }
    smoothcached(x, y, cursor, width, height, *c, nullptr);
}

void viewport::plaincached(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height,
                           mybitmap& c, cachereach* only) const {
    charkey key{glyph, -1, 0, 0, 0, 0, 0, width, height, c.thickness, 0, 0, 0};
    drawcached(
        *this, key, x, y, 0, c,
        [&](viewport at, int64_t cx, int64_t cy) { at.portglyph(cx, cy, glyph, width, height); },
        only);
}

void viewport::smoothcached(int64_t x, int64_t y, int32_t cursor, int32_t width, int32_t height,
                            mybitmap& c, cachereach* only) const {
    const settings& set = drawsettings();
    double w = set.strokewidth.load();
    uint64_t wbits;
    memcpy(&wbits, &w, sizeof wbits);
    charkey key{cursor, set.fontnumber.load(), wbits, 0, 0, 0, 0, width,
                height, c.thickness,           0,     0, 0};
    drawcached(
        *this, key, x, y, w, c,
        [&](viewport at, int64_t cx, int64_t cy) { at.smoothglyph(cx, cy, cursor, width, height); },
        only);
}

void viewport::cachechar(int64_t x, int64_t y, const char* text, int32_t width, int32_t height,
                         bool smooth, cachereach& reach) const {
    mybitmap* c = canvas();
    if (!text || !c || c->empty() || redhorizontals || (!smooth && c->thickness >= 2)) return;
    int32_t glyph = drawfont().findglyph(charcode(text));
    if (glyph == noglyph) return;
    if (smooth)
        smoothcached(x, y, glyph, width, height, *c, &reach);
    else
        plaincached(x, y, glyph, width, height, *c, &reach);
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

strokeoutlineresult viewport::strokeframe(int32_t cursor, int32_t width, int32_t height,
                                          outlineframe& frame) const {
    strokeoutlineresult res;
    const currentfont& font = drawfont();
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
    // They are relative to the cell's origin: the outline is moved to the
    // cell in whole pixels when its lines are drawn (see topixel), so that
    // its rounding does not depend on where the cell lies. The line x = 0
    // that a zero-length first segment or a pen below 2e-15 keeps is
    // therefore the cell's left edge.
    int32_t n = std::min(res.n, maxoutlinestrokepoints);
    int32_t end = first + n - 1;
    outlinerules rules;
    rules.endstyle = drawsettings().fontnumber.load();
    frame.prepare(n, closedstroke(s + 2 * first, s + 2 * end), rules, [&](int32_t k) {
        return outlinepoint{(s[2 * (first + k)] >> 1) * double(width) * fontscale,
                            (s[2 * (first + k) + 1] >> 1) * double(height) * fontscale};
    });
    return res;
}

bool viewport::recordoutline(const outlinepoint* o, int32_t count, int64_t atx, int64_t aty,
                             bool withcentre) {
    mybitmap* c = canvas();
    if (!recording || !c || c->empty() || dotradius(*c) != 1 || count < 2) return false;
    // Every coordinate and the cell's place well inside the int32 range: then
    // topixel is the truncation in 32 bits below, operation for operation,
    // and no sum overflows.
    if (!(std::abs(atx) < (1 << 29) && std::abs(aty) < (1 << 29))) return false;
    if (count > maxoutlinepoints) return false;
    // The pixels, x and y of point k at 2k and 2k + 1, and the least and
    // greatest of points 1 .. count - 1.
    thread_local int32_t xy[2 * maxoutlinepoints];
    int32_t lo[2], hi[2];
    if (!outlinepixels(o, count, int32_t(atx), int32_t(aty), xy, lo, hi)) return false;
    int32_t x0 = std::min(lo[0], xy[0]), y0 = std::min(lo[1], xy[1]);
    int32_t x1 = std::max(hi[0], xy[0]), y1 = std::max(hi[1], xy[1]);
    int64_t l = left, t = top;
    if (!recordsinside(l + x0 - 1, t + y0, l + x1 + 1, t + y1)) return false;
    pixelrecorder& r = *recording;
    r.xlo = std::min(r.xlo, int32_t(l + x0 - 1));
    r.xhi = std::max(r.xhi, int32_t(l + x1 + 1));
    r.ylo = std::min(r.ylo, int32_t(t + y0));
    r.yhi = std::max(r.yhi, int32_t(t + y1));
    // The least line end: every point but point 0 without the centre lines
    // ends a line drawn.
    noteend(withcentre ? x0 : lo[0], withcentre ? y0 : lo[1]);
    const int32_t* px = xy;
    const int32_t* py = xy + 1;
    // The lines of recordpolyline, each as the three-pixel dashes at the
    // walk's points. A line whose ends are at most 2 apart on both axes has
    // one point between them, (x0 + dx / 2, y0 + dy / 2) (the walk of two
    // major steps takes its minor step first only when both steps are
    // minor; shorter walks have none, and the point is then the first end).
    // Each line draws its last end and that middle point; its first end is
    // the last end of the line before, unless that one is not drawn.
    ptrdiff_t w = r.width;
    maskbyte* base = r.mask.get() + t * w + l;
    // The middle point's offset from the first end, by (dy + 2) * 5 + dx + 2.
    ptrdiff_t middle[25];
    for (int32_t dy = -2; dy <= 2; dy++)
        for (int32_t dx = -2; dx <= 2; dx++) middle[(dy + 2) * 5 + dx + 2] = (dy / 2) * w + dx / 2;
    auto dash = [](maskbyte* q) { q[-1] = q[0] = q[1] = maskbyte::set; };
    // Line k, from point k - 1 to point k; firstend: its first end drawn
    // too (the line before it is not).
    auto line = [&](int32_t k, bool firstend) __attribute__((always_inline)) {
        int32_t x0 = px[2 * (k - 1)], y0 = py[2 * (k - 1)], x1 = px[2 * k], y1 = py[2 * k];
        int32_t dx = x1 - x0, dy = y1 - y0;
        if (uint32_t(dx + 2) <= 4 && uint32_t(dy + 2) <= 4) {
            maskbyte* a = base + y0 * w + x0;
            if (firstend) dash(a);
            dash(a + middle[(dy + 2) * 5 + dx + 2]);
            dash(a + dy * w + dx);
        } else if (uint32_t(dx + shortwalkreach - 1) <= 2 * shortwalkreach - 2 &&
                   uint32_t(dy + shortwalkreach - 1) <= 2 * shortwalkreach - 2) {
            // Every point of the walk from the table, a fixed count of
            // dashes (the last end repeated) without a branch.
            maskbyte* a = base + y0 * w + x0;
            const shortwalkpoints& s =
                shortwalk[size_t(dy + shortwalkreach - 1)][size_t(dx + shortwalkreach - 1)];
            for (int32_t i = 0; i < shortwalkreach; i++) dash(a + s.y[i] * w + s.x[i]);
        } else {
            r.walkline(int32_t(l + x0), int32_t(t + y0), int32_t(l + x1), int32_t(t + y1), 1);
        }
    };
    // Segment by segment: lines k .. k + 9 of one, line k along the centre
    // (left out without the centre lines, and then the next line draws its
    // first end).
    int32_t k = 1;
    for (; k + 9 < count; k += 10) {
        if (withcentre) line(k, k == 1);
        line(k + 1, !withcentre);
        for (int32_t j = 2; j < 10; j++) line(k + j, false);
    }
    for (int32_t phase = 1; k < count; k++, phase++) {
        if (phase == 1 && !withcentre) continue;
        line(k, k == 1 || (phase == 2 && !withcentre));
    }
    return true;
}

void viewport::drawoutline(const outlinepoint* o, int32_t count, int64_t x, int64_t y,
                           bool withcentre) {
    int64_t atx = std::clamp<int64_t>(x, -farcell, farcell);
    int64_t aty = std::clamp<int64_t>(y, -farcell, farcell);
    if (recordoutline(o, count, atx, aty, withcentre)) return;
    // One open polyline, every point turned into a pixel once.
    int64_t px[maxoutlinepoints], py[maxoutlinepoints];
    bool ok[maxoutlinepoints];
    px[0] = py[0] = 0;  // count >= 1: overwritten below
    ok[0] = false;
    for (int32_t k = 0; k < count; k++)
        ok[k] = topixel(o[k].x, atx, px[k]) && topixel(o[k].y, aty, py[k]);
    if (!recordpolyline(px, py, ok, count, withcentre))
        for (int32_t k = 1, phase = 1; k < count; k++, phase = phase == 10 ? 1 : phase + 1) {
            if (phase == 1 && !withcentre) continue;
            if (ok[k - 1] && ok[k]) portthicklinefar(px[k - 1], py[k - 1], px[k], py[k]);
        }
}

strokeoutlineresult viewport::strokeoutline(int64_t x, int64_t y, int32_t cursor, int32_t width,
                                            int32_t height, double w, bool withcentre) {
    storesize = 0;
    thread_local outlineframe frame;
    strokeoutlineresult res = strokeframe(cursor, width, height, frame);
    if (!res.drawn) return res;
    outlinepoint* o = store;
    frame.build(w * 0.5, [&](int32_t i, outlinepoint q) { o[i] = q; });
    int32_t count = 10 * frame.n - 9;
    storesize = count;
    drawoutline(o, count, x, y, withcentre);
    // The store in viewport coordinates.
    for (int32_t k = 0; k < count; k++) o[k].x += double(x), o[k].y += double(y);
    return res;
}

void viewport::smoothglyph(int64_t x, int64_t y, int32_t cursor, int32_t width, int32_t height) {
    thread_local outlineframe frame;
    thread_local outlinepoint o[maxoutlinepoints];
    for (;;) {
        double w = drawsettings().strokewidth.load();
        strokeoutlineresult r = strokeframe(cursor, width, height, frame);
        if (!r.drawn) return;
        int32_t count = 10 * frame.n - 9;
        auto put = [&](int32_t i, outlinepoint q) { o[i] = q; };
        frame.build(w * 0.5, put);
        drawoutline(o, count, x, y, true);
        // Nested outlines every 2 pixels down to a pen of 1, from the same
        // frame. Their centre lines are the first outline's (P(s - 1) to
        // P(s) whatever the width, the entries no joint moves), and
        // plotting a pixel again changes nothing (an opaque pen sets it, a
        // translucent one blends it once), so they are drawn once.
        for (int32_t k = 1; k < maxoutlinesperstroke && w - 2.0 * k >= 1; k++) {
            frame.build((w - 2.0 * k) * 0.5, put);
            drawoutline(o, count, x, y, false);
        }
        cursor = r.next;
        if (r.endsglyph) return;
    }
}
