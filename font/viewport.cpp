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
#include "font/brushdraw.h"
#include "font/charcache.h"
#include "font/extrafont.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/glyphless.h"
#include "font/screen.h"
#include "font/settings.h"

namespace {

// Far line ends are clamped here, so that the walk's differences fit int64.
constexpr int64_t farlimit = int64_t(1) << 60;

int64_t clampfar(int64_t v) {
    return std::clamp(v, -farlimit, farlimit);
}

// Radius of portdot for a canvas thickness: thickness / 2, at least 1.
int64_t dotradius(int32_t thickness) {
    int64_t r = thickness / 2;
    return r <= 0 ? 1 : r;
}

// The canvas as what the drawing routines draw on (see viewport.h): rows
// plotted with its pen colour, clipped to it, and noted in the surface's
// written rows.
struct canvastarget {
    mybitmap& c;
    writtenrows& written;
    int32_t thickness = c.thickness;
    static constexpr bool records = false;

    int64_t width() const { return c.width; }
    int64_t height() const { return c.height; }
    void end(int64_t, int64_t) {}
    inline __attribute__((always_inline)) void span(int64_t y, int64_t x0, int64_t x1) {
        if (y < 0 || y >= c.height) return;
        if (x0 < 0) x0 = 0;
        if (x1 >= c.width) x1 = c.width - 1;
        if (x0 > x1) return;
        written.note(int32_t(y), int32_t(y));
        c.paintspan(int32_t(y), int32_t(x0), int32_t(x1), c.pencolour);
    }
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t r) {
        if (r == 1 && y0 == y1) {
            // A row: the union of the dashes of x0 .. x1 is one span (a
            // pixel plotted again changes nothing), clipped as they are.
            span(y0, std::min(x0, x1) - 1, std::max(x0, x1) + 1);
            return;
        }
        uint32_t pen = c.pencolour;
        linewalk::walk(x0, y0, x1, y1, -r, width() + r, -r, height() + r,
                       [&](int64_t x, int64_t y) {
                           if (y < 0 || y >= c.height) return;
                           int64_t a = std::max<int64_t>(x - r, 0);
                           int64_t b = std::min<int64_t>(x + r, int64_t(c.width) - 1);
                           if (a > b) return;
                           written.note(int32_t(y), int32_t(y));
                           c.paintspan(int32_t(y), int32_t(a), int32_t(b), pen);
                       });
    }
};

// Cell positions are clamped here, so that a pixel (below 2^60) plus the
// position fits int64.
constexpr int64_t farcell = int64_t(1) << 61;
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

// A viewport on a copy of another's surface that draws in another font,
// never through the character cache (whose keys are the built-in font's
// glyphs).
// The rows it writes are noted in the other's surface.
struct infont {
    surface s;
    viewport port;
    surface* from;
    infont(const viewport& at, const currentfont& font) : port(at), from(at.on) {
        if (from) s = *from;
        s.font = &font;
        s.chars = nullptr;
        s.fillers = nullptr;
        s.written.forget();
        port.on = &s;
    }
    ~infont() {
        if (from && !s.written.none()) from->written.note(s.written.top, s.written.bottom);
    }
    infont(const infont&) = delete;
    infont& operator=(const infont&) = delete;
};

// The glyph of the character at text in the font in force; where another
// font draws it (glyphfont), draw(the viewport in that font) draws it and
// the answer is noglyph.
template <class fn>
int32_t ownglyph(const viewport& at, const char* text, fn draw) {
    int32_t glyph = noglyph;
    const currentfont& font = at.drawfont();
    const currentfont& from = glyphfont(font, charcode(text), glyph);
    if (&from == &font) return glyph;
    infont in(at, from);
    draw(in.port);
    return noglyph;
}

}  // namespace

viewport::viewport(int32_t l, int32_t t, int32_t r, int32_t b)
    : left(std::min(l, r)), top(std::min(t, b)), right(std::max(l, r)), bottom(std::max(t, b)) {}

viewport::viewport(surface* s, int32_t l, int32_t t, int32_t r, int32_t b) : viewport(l, t, r, b) {
    on = s;
}

bool viewport::brushdrawn() const {
    return !redhorizontals && drawsettings().fontnumber.load() == brushstyle;
}

const settings& viewport::drawsettings() const {
    static const settings startvalues;
    return on && on->set ? *on->set : startvalues;
}

template <class target>
void viewport::linefar(target& to, int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    int64_t l = left, t = top;
    x0 = clampfar(x0), y0 = clampfar(y0), x1 = clampfar(x1), y1 = clampfar(y1);
    // A row: the walk's points are x0 .. x1 on it, one span.
    if (y0 == y1) {
        to.end(std::min(x0, x1), y0);
        to.span(t + y0, l + std::min(x0, x1), l + std::max(x0, x1));
        return;
    }
    to.end(std::min(x0, x1), std::min(y0, y1));
    to.line(l + x0, t + y0, l + x1, t + y1, 0);
}

template <class target>
void viewport::dotfar(target& to, int64_t x, int64_t y) const {
    int64_t r = dotradius(to.thickness);
    x = clampfar(x);
    // Rows y - r + 1 .. y + r - 1; only those in the area can show anything.
    int64_t first = std::max(y - r + 1, -int64_t(top));
    int64_t last = std::min(y + r - 1, to.height() - 1 - top);
    for (int64_t row = first; row <= last; row++) {
        int64_t e = row - y;
        int64_t h = int64_t(std::sqrt(double(r * r - e * e)) + 0.5);
        to.span(top + row, left + x - h, left + x + h);
    }
}

template <class target>
void viewport::thicklinefar(target& to, int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    // A dot reaches r pixels from its centre: walk only the points whose
    // dot can touch the area.
    int64_t r = dotradius(to.thickness);
    int64_t l = left, t = top;
    x0 = clampfar(x0), y0 = clampfar(y0), x1 = clampfar(x1), y1 = clampfar(y1);
    to.end(std::min(x0, x1), std::min(y0, y1));
    if (r == 1) {
        // The dot of radius 1 is the one row x - 1 .. x + 1.
        to.line(l + x0, t + y0, l + x1, t + y1, 1);
        return;
    }
    int64_t w = to.width(), h = to.height();
    linewalk::walk(x0, y0, x1, y1, -l - r, w - l + r, -t - r, h - t + r,
                   [&](int64_t x, int64_t y) { dotfar(to, x, y); });
}

void viewport::portlinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    mybitmap* c = canvas();
    if (!c || c->empty()) return;
    canvastarget to{*c, on->written};
    linefar(to, x0, y0, x1, y1);
}

void viewport::portline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    portlinefar(x0, y0, x1, y1);
}

void viewport::portdotfar(int64_t x, int64_t y) {
    mybitmap* c = canvas();
    if (!c || c->empty()) return;
    canvastarget to{*c, on->written};
    dotfar(to, x, y);
}

void viewport::portdot(int32_t x, int32_t y) {
    portdotfar(x, y);
}

void viewport::portthicklinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    mybitmap* c = canvas();
    if (!c || c->empty()) return;
    canvastarget to{*c, on->written};
    thicklinefar(to, x0, y0, x1, y1);
}

void viewport::portthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    portthicklinefar(x0, y0, x1, y1);
}

template <class target>
void viewport::glyphlines(target& to, int64_t x, int64_t y, int32_t glyph, int32_t width,
                          int32_t height) const {
    glyphscale g(x, y, width, height, 0.5);
    if constexpr (!target::records) {
        drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
            linefar(to, g.px(b), g.py(b), g.px(a), g.py(a));
        });
    } else {
        // Stroke by stroke: its points gathered, then its lines (each from
        // its later point back to the earlier one) recorded as one polyline
        // from the last point to the first where it lies inside the
        // recorder, else line by line.
        std::vector<int64_t>& p = to.points;
        p.clear();
        auto flush = [&] {
            int32_t n = int32_t(p.size() / 2);
            if (n < 2) return;
            for (int32_t i = 0, j = n - 1; i < j; i++, j--) {
                std::swap(p[2 * size_t(i)], p[2 * size_t(j)]);
                std::swap(p[2 * size_t(i) + 1], p[2 * size_t(j) + 1]);
            }
            int64_t lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
            for (int32_t k = 1; k < n; k++)
                for (int32_t a = 0; a < 2; a++) {
                    lo[a] = std::min(lo[a], p[2 * size_t(k) + a]);
                    hi[a] = std::max(hi[a], p[2 * size_t(k) + a]);
                }
            bool near = std::max({-lo[0], -lo[1], hi[0], hi[1], std::abs(p[0]), std::abs(p[1])}) <
                        (int64_t(1) << 30);
            if (!near || !to.rec.template recordpolyline<0>(p.data(), n, left, top, lo, hi, false))
                for (int32_t k = 1; k < n; k++)
                    linefar(to, p[2 * size_t(k) - 2], p[2 * size_t(k) - 1], p[2 * size_t(k)],
                            p[2 * size_t(k) + 1]);
            p.clear();
        };
        drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
            if (k == 0) {
                flush();
                p.push_back(g.px(a));
                p.push_back(g.py(a));
            }
            p.push_back(g.px(b));
            p.push_back(g.py(b));
        });
        flush();
    }
}

void viewport::portglyph(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    mybitmap* c = canvas();
    if (!c || c->empty()) return;
    canvastarget to{*c, on->written};
    glyphlines(to, x, y, glyph, width, height);
}

void viewport::portglyphred(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height) {
    mybitmap* c = canvas();
    if (!c) return;
    uint32_t pen = c->pencolour;
    glyphscale g(x, y, width, height, 0);
    drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
        int64_t ax = g.px(a), ay = g.py(a), bx = g.px(b), by = g.py(b);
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
    glyphscale g(x, y, width, height, 0);
    drawfont().walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        portthicklinefar(g.px(b), g.py(b), g.px(a), g.py(a));
    });
}

bool viewport::portnoglyphbox(int64_t x, int64_t y, const char* text, int32_t width,
                              int32_t height) {
    // The first two bytes say it: no GBK character has a digit second.
    if (!gbklead(text[0])) return false;
    bool fourbytes = text[1] >= '0' && text[1] <= '9';
    if (!fourbytes && !(drawsettings().glyphlessboxes.load() && glyphless(drawfont(), text)))
        return false;
    portnoglyph(x, y, width, height);
    return true;
}

void viewport::portnoglyph(int64_t x, int64_t y, int32_t width, int32_t height) {
    if (height == 0) height = width;  // as a glyph's cell
    if (width < mincell || width > maxcell || height < mincell || height > maxcell) return;
    mybitmap* c = canvas();
    if (!c || c->empty()) return;
    int64_t l = x + width / noglyphinset, r = x + width - 1 - width / noglyphinset;
    int64_t t = y + height / noglyphinset, b = y + height - 1 - height / noglyphinset;
    auto line = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (c->thickness >= 2)
            portthicklinefar(x0, y0, x1, y1);
        else
            portlinefar(x0, y0, x1, y1);
    };
    line(l, t, r, t);
    line(r, t, r, b);
    line(r, b, l, b);
    line(l, b, l, t);
}

void viewport::portcharat(int64_t x, int64_t y, const char* text, int32_t width, int32_t height) {
    const currentfont& font = drawfont();
    requiredrawablefont(font);
    if (!text) return;
    if (portnoglyphbox(x, y, text, width, height)) return;
    if (brushdrawn()) return drawbrushchar(*this, x, y, text, width, height);
    int32_t glyph =
        ownglyph(*this, text, [&](viewport& in) { in.portcharat(x, y, text, width, height); });
    if (glyph == noglyph) return;
    mybitmap* c = canvas();
    if (!c) return;
    uint32_t pen = c->pencolour;
    if (c->thickness >= 2) {
        portglyphthick(x, y, glyph, width, height);
    } else if (redhorizontals) {
        portglyphred(x, y, glyph, width, height);
    } else {
        plaincached(x, y, glyph, width, height, c->thickness, *c, nullptr);
    }
    c->pencolour = pen;
}

void viewport::portchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height) {
    portcharat(x, y, text, width, height);
}

void viewport::portsmoothchar(int32_t x, int32_t y, const char* text, int32_t width,
                              int32_t height) {
    const currentfont& font = drawfont();
    requiredrawablefont(font);
    if (!text) return;
    if (portnoglyphbox(x, y, text, width, height)) return;
    if (brushdrawn()) return drawbrushchar(*this, x, y, text, width, height);
    int32_t cursor =
        ownglyph(*this, text, [&](viewport& in) { in.portsmoothchar(x, y, text, width, height); });
    if (cursor == noglyph) return;
    mybitmap* c = canvas();
    if (!c || c->empty()) return;
    smoothcached(x, y, cursor, width, height, c->thickness, *c, nullptr);
}

void viewport::plaincached(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height,
                           int32_t t, mybitmap& c, cachereach* only) const {
    struct plain final : chardrawing {
        int32_t glyph, width, height;
        plain(int32_t g, int32_t w, int32_t h) : glyph(g), width(w), height(h) {}
        void record(recordtarget& to, const viewport& at, int64_t cx, int64_t cy) const override {
            at.glyphlines(to, cx, cy, glyph, width, height);
        }
        void straight(const viewport& port, int64_t cx, int64_t cy) const override {
            mybitmap* c = port.canvas();
            if (!c || c->empty()) return;
            canvastarget to{*c, port.on->written};
            port.glyphlines(to, cx, cy, glyph, width, height);
        }
    } drawing(glyph, width, height);
    if (!on || !on->chars) {
        if (!only) drawing.straight(*this, x, y);
        return;
    }
    charkey key{glyph, -1, 0, 0, 0, 0, 0, width, height, t, 0, 0, 0};
    on->chars->draw(*this, key, x, y, 0, c, drawing, only);
}

void viewport::smoothcached(int64_t x, int64_t y, int32_t cursor, int32_t width, int32_t height,
                            int32_t t, mybitmap& c, cachereach* only) const {
    struct smooth final : chardrawing {
        int32_t cursor, width, height;
        smooth(int32_t g, int32_t w, int32_t h) : cursor(g), width(w), height(h) {}
        void record(recordtarget& to, const viewport& at, int64_t cx, int64_t cy) const override {
            at.smoothglyph(to, cx, cy, cursor, width, height, to.outline);
        }
        void straight(const viewport& port, int64_t cx, int64_t cy) const override {
            mybitmap* c = port.canvas();
            if (!c || c->empty()) return;
            canvastarget to{*c, port.on->written};
            outlinescratch scratch;
            port.smoothglyph(to, cx, cy, cursor, width, height, scratch);
        }
    } drawing(cursor, width, height);
    if (!on || !on->chars) {
        if (!only) drawing.straight(*this, x, y);
        return;
    }
    const settings& set = drawsettings();
    double w = set.strokewidth.load();
    uint64_t wbits;
    memcpy(&wbits, &w, sizeof wbits);
    charkey key{cursor, set.fontnumber.load(), wbits, 0, 0, 0, 0, width, height, t, 0, 0, 0};
    on->chars->draw(*this, key, x, y, w, c, drawing, only);
}

void viewport::cachechar(int64_t x, int64_t y, const char* text, int32_t width, int32_t height,
                         bool smooth, int32_t thickness, cachereach& reach) const {
    mybitmap* c = canvas();
    if (brushdrawn() && c && !c->empty()) {
        // A mask is the same wherever its cell lies.
        if (cachebrushchar(*this, text, width, height)) reach = {true, 0, 0};
        return;
    }
    if (!text || !c || c->empty() || redhorizontals || (!smooth && thickness >= 2)) return;
    int32_t glyph = drawfont().findglyph(charcode(text));
    if (glyph == noglyph) return;
    if (smooth)
        smoothcached(x, y, glyph, width, height, thickness, *c, &reach);
    else
        plaincached(x, y, glyph, width, height, thickness, *c, &reach);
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

template <class target>
void viewport::outlinelines(target& to, const outlinepoint* o, int32_t count, int64_t x, int64_t y,
                            bool withcentre, int32_t* pixels) const {
    int64_t atx = std::clamp<int64_t>(x, -farcell, farcell);
    int64_t aty = std::clamp<int64_t>(y, -farcell, farcell);
    if constexpr (target::records) {
        // Every coordinate and the cell's place well inside the int32
        // range: then topixel is the truncation in 32 bits of
        // outlinepixels, operation for operation, and no sum overflows.
        int32_t lo[2], hi[2];
        if (dotradius(to.thickness) == 1 && count >= 2 && count <= maxoutlinepoints &&
            std::abs(atx) < (1 << 29) && std::abs(aty) < (1 << 29) &&
            outlinepixels(o, count, int32_t(atx), int32_t(aty), pixels, lo, hi) &&
            to.rec.template recordpolyline<1>(pixels, count, left, top, lo, hi, !withcentre))
            return;
    }
    // One open polyline, every point turned into a pixel once.
    int64_t px[maxoutlinepoints], py[maxoutlinepoints];
    bool ok[maxoutlinepoints];
    px[0] = py[0] = 0;  // count >= 1: overwritten below
    ok[0] = false;
    for (int32_t k = 0; k < count; k++)
        ok[k] = topixel(o[k].x, atx, px[k]) && topixel(o[k].y, aty, py[k]);
    for (int32_t k = 1, phase = 1; k < count; k++, phase = phase == 10 ? 1 : phase + 1) {
        if (phase == 1 && !withcentre) continue;
        if (ok[k - 1] && ok[k]) thicklinefar(to, px[k - 1], py[k - 1], px[k], py[k]);
    }
}

strokeoutlineresult viewport::strokeoutline(int64_t x, int64_t y, int32_t cursor, int32_t width,
                                            int32_t height, double w, bool withcentre,
                                            std::vector<outlinepoint>* built) {
    if (built) built->clear();
    outlinescratch s;
    strokeoutlineresult res = strokeframe(cursor, width, height, s.frame);
    if (!res.drawn) return res;
    outlinepoint* o = s.points;
    s.frame.build(w * 0.5, [&](int32_t i, outlinepoint q) { o[i] = q; });
    int32_t count = 10 * s.frame.n - 9;
    mybitmap* c = canvas();
    if (c && !c->empty()) {
        canvastarget to{*c, on->written};
        outlinelines(to, o, count, x, y, withcentre, s.pixels);
    }
    // The outline in viewport coordinates.
    if (built)
        for (int32_t k = 0; k < count; k++)
            built->push_back({o[k].x + double(x), o[k].y + double(y)});
    return res;
}

template <class target>
void viewport::smoothglyph(target& to, int64_t x, int64_t y, int32_t cursor, int32_t width,
                           int32_t height, outlinescratch& scratch) const {
    outlineframe& frame = scratch.frame;
    outlinepoint* o = scratch.points;
    for (;;) {
        double w = drawsettings().strokewidth.load();
        strokeoutlineresult r = strokeframe(cursor, width, height, frame);
        if (!r.drawn) return;
        int32_t count = 10 * frame.n - 9;
        auto put = [&](int32_t i, outlinepoint q) { o[i] = q; };
        frame.build(w * 0.5, put);
        outlinelines(to, o, count, x, y, true, scratch.pixels);
        // Nested outlines every 2 pixels down to a pen of 1, from the same
        // frame. Their centre lines are the first outline's (P(s - 1) to
        // P(s) whatever the width, the entries no joint moves), and
        // plotting a pixel again changes nothing (an opaque pen sets it, a
        // translucent one blends it once), so they are drawn once.
        for (int32_t k = 1; k < maxoutlinesperstroke && w - 2.0 * k >= 1; k++) {
            frame.build((w - 2.0 * k) * 0.5, put);
            outlinelines(to, o, count, x, y, false, scratch.pixels);
        }
        cursor = r.next;
        if (r.endsglyph) return;
    }
}
