// A cache of the pixels single characters plot, so that a page redrawn with
// nothing changed replays rows of pixels instead of building stroke outlines
// and walking lines again.
//
// Why a set of pixels is enough: a character drawn in one pen colour leaves
// the canvas as a function of the set of pixels it plots, not of their
// order or of how often each is plotted (`mybitmap::plot`: an opaque pen
// sets each to the colour; a translucent one blends each pixel not yet
// marked, once, and marks it). The set, as spans, therefore replays the
// drawing exactly, for any pen colour and any picture below it.
//
// The set depends on everything that places the character's lines: the
// glyph, the cell size, the stroke width and style, the canvas thickness,
// the cell's position and the viewport's position on the canvas, and the
// canvas size (the set is clipped to the canvas). The position only moves
// the set, though, wherever the drawing stays in non-negative coordinates:
//
//   Every line end of a character is a whole pixel P = T(s, x) in viewport
//   coordinates, where s depends on the glyph, size, width and style only
//   (the outline is built relative to the cell, font/outline.cpp; the plain
//   glyph's s = xc * width / 128 + 0.5 is exact in double precision) and
//   T(s, x) = truncate(s + x), taken exactly for the cell's whole-pixel
//   position x. Where floor(s) + x >= 0, T(s, x) = floor(s) + x, so moving
//   the cell by d moves every line end by exactly d. A Bresenham line and
//   a dot of the pen are the same pixels moved when both ends move by the
//   same whole d, and the viewport adds its left and top as whole pixels.
//   Clipping to the canvas keeps the pixels of the moved set that lie on
//   it, whichever way the set got there.
//
// So a character is recorded once per glyph, size, width, style and
// thickness, unclipped, into a box around its cell ("free" entries, spans
// relative to the cell), together with the least line end relative to the
// cell (minx, miny); it is replayed moved to any cell whose x + minx and
// y + miny are at least 0, and clipped to the canvas. Nearer the left or
// the top edge (where truncation toward zero is not floor), and for a
// character that does not fit its box, the entry is keyed by the position,
// the viewport and the canvas size too ("anchored" entries, spans in
// canvas coordinates). Only characters of the built-in font are cached: the
// keys name a glyph by its stream position, which is the built-in font's.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"
#include "font/outline.h"

struct cachereach;
struct surface;
struct writtenrows;
struct viewport;

// Character cache capacities.
constexpr int64_t maxcachedspans = 1 << 20;  // spans of all entries together (12 MiB)
constexpr int32_t maxcachedchars = 16384;    // entries
// Widest and highest canvas whose characters are recorded, pixels: the
// recorder's mask holds one byte per pixel of the canvas.
constexpr int64_t maxrecordedpixels = int64_t(4096) * 4096;

// Canvas row y, columns x0 .. x1 inclusive.
struct pixelspan {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

struct charkey {
    int32_t glyph;      // stream position of the glyph
    int32_t style;      // fontnumber for smooth characters, -1 for portglyph
    uint64_t penwidth;  // bits of the stroke width (0 for portglyph)
    int32_t x, y;       // cell origin relative to the viewport (0 when free)
    int32_t left, top;  // the viewport on the canvas (0 when free)
    int32_t width, height;
    int32_t thickness;
    int32_t canvaswidth, canvasheight;  // 0 when free
    int32_t anchored;                   // 1: spans in canvas coordinates; 0: free
    bool operator==(const charkey&) const = default;
};

// The minor steps linewalk::walkall takes before point i of a walk of amaj
// major and amin minor steps (0 <= amin <= amaj, 0 < amaj): the walk steps
// after point i when its error term f(i) = amaj / 2 - (i + 1) amin + m(i)
// amaj is below 0, so m(i) is the least count with m(i) amaj >= i amin -
// amaj / 2, that is ceil((i amin - amaj / 2) / amaj), whose numerator is
// above -amaj: m(i) = floor(n(i) / amaj) for n(i) = i amin + amaj - 1 -
// amaj / 2 >= 0.
constexpr int32_t walkminornumerator(int32_t i, int32_t amaj, int32_t amin) {
    return i * amin + amaj - 1 - amaj / 2;
}

// floor(n / d) as (n * walkreciprocal[d]) >> walkshift, for 0 < d <
// walkreciprocals and 0 <= n < d (d + 1): with the reciprocal ceil(2^s / d)
// = (2^s + e) / d, 0 <= e < d, the product is n / d + n e / (d 2^s), and
// n e < d^2 (d + 1) < 2^s keeps the error below 1 / d, less than the distance
// from n / d up to the next whole number. The walks of the recorder use it
// for lines shorter than walkreciprocals, whose n stay in that range.
constexpr int32_t walkshift = 40;
constexpr int32_t walkreciprocals = 2048;
static_assert(uint64_t(walkreciprocals) * walkreciprocals * (walkreciprocals + 1) <
              uint64_t(1) << walkshift);
inline constexpr std::array<uint64_t, walkreciprocals> walkreciprocal = [] {
    std::array<uint64_t, walkreciprocals> r{};
    for (int32_t d = 1; d < walkreciprocals; d++)
        r[size_t(d)] = ((uint64_t(1) << walkshift) + uint64_t(d) - 1) / uint64_t(d);
    return r;
}();

// The points of short walks, so that the recorder draws them without a
// branch: for a line from (0, 0) to (dx, dy) with |dx|, |dy| <
// shortwalkreach, point i (0 <= i < shortwalkreach) of linewalk::walkall
// lies at (x[i], y[i]), the points past the last end repeating it (plotting
// a pixel again changes nothing; see walkminornumerator for the minor
// steps).
constexpr int32_t shortwalkreach = 8;
struct shortwalkpoints {
    int8_t x[shortwalkreach];
    int8_t y[shortwalkreach];
};
inline constexpr auto shortwalk = [] {
    constexpr int32_t side = 2 * shortwalkreach - 1;
    std::array<std::array<shortwalkpoints, side>, side> t{};
    for (int32_t dy = 1 - shortwalkreach; dy < shortwalkreach; dy++)
        for (int32_t dx = 1 - shortwalkreach; dx < shortwalkreach; dx++) {
            int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
            int32_t amaj = adx >= ady ? adx : ady, amin = adx >= ady ? ady : adx;
            shortwalkpoints& p =
                t[size_t(dy + shortwalkreach - 1)][size_t(dx + shortwalkreach - 1)];
            for (int32_t i = 0; i < shortwalkreach; i++) {
                int32_t major = i < amaj ? i : amaj;
                int32_t minor = amaj == 0 ? 0 : walkminornumerator(major, amaj, amin) / amaj;
                int32_t x = adx >= ady ? major : minor, y = adx >= ady ? minor : major;
                p.x[i] = int8_t(dx < 0 ? -x : x);
                p.y[i] = int8_t(dy < 0 ? -y : y);
            }
        }
    return t;
}();

// A byte of the recorder's mask: a type of its own, so that the compiler
// knows writes to the mask change no other field (a char may alias anything).
enum class maskbyte : uint8_t { clear = 0, set = 1 };

// Clear bytes after the recorder's mask, so that finish may read a block of
// 64 bytes that starts at its last byte.
constexpr size_t maskslack = 64;

// Collects the pixels of one character instead of plotting them. Spans must
// lie on the canvas it was started for.
struct pixelrecorder {
    int32_t width = 0, height = 0;
    // Set when a span was clipped to the recorder's area.
    bool spilled = false;
    // The least line end drawn, in the drawing's viewport coordinates.
    int64_t minx = 0, miny = 0;
    // width * height bytes (of capacity, and maskslack clear bytes after
    // them), 1 where recorded; zero pages from calloc, so only the rows
    // characters touch become resident.
    std::unique_ptr<maskbyte[], void (*)(void*)> mask{nullptr, free};
    size_t capacity = 0;  // bytes of the mask
    // The middle point of a line of at most 2 steps on both axes, as an
    // offset from its first end in the mask, by (dy + 2) * 5 + dx + 2 (set
    // by start).
    ptrdiff_t middle[25] = {};
    // The touched box: columns xlo .. xhi, rows ylo .. yhi (empty: xlo > xhi).
    int32_t xlo = 0, xhi = -1, ylo = 0, yhi = -1;

    // False when the canvas is too big to record (draw straight instead).
    bool start(int32_t w, int32_t h);
    void add(int32_t y, int32_t x0, int32_t x1) {
        maskbyte* m = mask.get() + size_t(y) * size_t(width);
        if (x1 - x0 <= 2) {
            // The common dash of 1 to 3 pixels, without a call to memset.
            m[x0] = maskbyte::set;
            m[x0 + (x1 - x0) / 2] = maskbyte::set;
            m[x1] = maskbyte::set;
        } else {
            memset(static_cast<void*>(m + x0), 1, size_t(x1 - x0 + 1));
        }
        xlo = x0 < xlo ? x0 : xlo;
        xhi = x1 > xhi ? x1 : xhi;
        ylo = y < ylo ? y : ylo;
        yhi = y > yhi ? y : yhi;
    }
    // The points of linewalk::walkall from (x0, y0) to (x1, y1), each
    // widened to columns x - r .. x + r of its row (r = 0: the points, r = 1:
    // three-pixel dashes); every pixel must lie in the area.
    void addline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r);
    // The same without touching the box (the caller keeps it).
    void walkline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r);
    // walkline for a widening R known where it is compiled (R < 0: wide).
    template <int32_t R>
    void walkwidened(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t wide = 0);
    // The one fast path of recording: the lines of a polyline of whole
    // pixels recorded straight into the mask, when every pixel they cover
    // lies in the area. Point k is (xy[2k], xy[2k + 1]) in the coordinates
    // of a viewport whose origin is (left, top) of the area; line k (1 <= k
    // < count) runs from point k - 1 to point k and is walked as
    // linewalk::walkall walks it, each point widened to columns x - R .. x +
    // R of its row (R is 0 or 1). skipcentres leaves out lines 1, 11, 21 ...
    // (the centre lines of a stroke outline, see font/outline.h). lo and hi
    // are the least and greatest x and y of points 1 .. count - 1. Notes the
    // least line end drawn in minx, miny. False, with nothing recorded, for
    // fewer than 2 points or when the box of the points, widened by R, is
    // not inside the area.
    template <int32_t R, class coord>
    bool recordpolyline(const coord* xy, int32_t count, int32_t left, int32_t top, const coord* lo,
                        const coord* hi, bool skipcentres);
    // The recorded pixels as spans, row by row, left to right; clears the
    // mask for the next character.
    std::vector<pixelspan> finish();

  private:
    std::vector<pixelspan> found;  // finish's store, kept between characters
};

inline void pixelrecorder::addline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r) {
    xlo = std::min(xlo, std::min(x0, x1) - r);
    xhi = std::max(xhi, std::max(x0, x1) + r);
    ylo = std::min(ylo, std::min(y0, y1));
    yhi = std::max(yhi, std::max(y0, y1));
    walkline(x0, y0, x1, y1, r);
}

// Inlined where it is called, so that the widening of each point is
// compiled for the caller's r.
inline __attribute__((always_inline)) void pixelrecorder::walkline(int32_t x0, int32_t y0,
                                                                   int32_t x1, int32_t y1,
                                                                   int32_t r) {
    if (r == 0)
        walkwidened<0>(x0, y0, x1, y1);
    else if (r == 1)
        walkwidened<1>(x0, y0, x1, y1);
    else
        walkwidened<-1>(x0, y0, x1, y1, r);
}

template <int32_t R>
inline __attribute__((always_inline)) void pixelrecorder::walkwidened(int32_t x0, int32_t y0,
                                                                      int32_t x1, int32_t y1,
                                                                      int32_t wide) {
    // The recurrence of linewalk::walkall on a pointer into the mask: a
    // major step moves it by smaj, a minor step by smin as well. A run of
    // points on one row widened by r (R, or wide when R < 0) is the union
    // of the points widened by r, so every point is widened on its own.
    int32_t adx = x1 >= x0 ? x1 - x0 : x0 - x1;
    int32_t ady = y1 >= y0 ? y1 - y0 : y0 - y1;
    ptrdiff_t sx = x1 >= x0 ? 1 : -1;
    ptrdiff_t sy = y1 >= y0 ? ptrdiff_t(width) : -ptrdiff_t(width);
    bool xmajor = adx >= ady;
    int32_t amaj = xmajor ? adx : ady, amin = xmajor ? ady : adx;
    ptrdiff_t smaj = xmajor ? sx : sy, smin = xmajor ? sy : sx;
    maskbyte* p = mask.get() + ptrdiff_t(y0) * width + x0;
    auto put = [wide](maskbyte* q) {
        if (R == 0) {
            q[0] = maskbyte::set;
        } else if (R == 1) {
            q[-1] = q[0] = q[1] = maskbyte::set;
        } else {
            memset(static_cast<void*>(q - wide), 1, size_t(2 * wide + 1));
        }
    };
    if (amaj <= 2) {
        // Most outline lines are this short: their points without a branch.
        // The walk of amaj = 2 takes its minor step first when amin = 2
        // (e = 1), else last; amaj <= 1 has no point between its ends.
        put(p);
        put(p + (amaj >> 1) * (smaj + (amin >> 1) * smin));
        put(p + amaj * smaj + amin * smin);
        return;
    }
    // n points from q on, major steps only: one span on a row, a dash a
    // row on a column.
    auto run = [xmajor, sx, smaj, wide, put](maskbyte* q, int32_t n) {
        if (xmajor) {
            int32_t r = R >= 0 ? R : wide;
            maskbyte* row = sx < 0 ? q - (n - 1) : q;
            memset(static_cast<void*>(row - r), 1, size_t(n - 1 + 2 * r + 1));
        } else {
            for (int32_t i = 0; i < n; i++, q += smaj) put(q);
        }
    };
    if (amin == 0) {
        run(p, amaj + 1);
        return;
    }
    if (amin == 1) {
        // One minor step: the negated error term below starts at
        // amaj / 2 - 1 and falls by 1 a point, so it is first below 0 at
        // point amaj / 2, which the step follows; then it is amaj - 2 or
        // more and falls by 1 for the amaj - amaj / 2 - 1 points left, so
        // it stays at 0 or above.
        int32_t first = amaj / 2 + 1;
        run(p, first);
        run(p + first * smaj + smin, amaj + 1 - first);
        return;
    }
    if (amaj < walkreciprocals) {
        // The minor steps taken before point i, floor(n(i) / amaj) (see
        // walkminornumerator), without a recurrence from point to point
        // (whose chain of dependent operations, not the stores, bounds the
        // loop below): the quotient is n(i) times a reciprocal, exact for
        // these n(i) (see walkreciprocal), and the products grow by amin
        // times it from point to point.
        uint64_t inv = walkreciprocal[amaj];
        uint64_t at = uint64_t(walkminornumerator(0, amaj, amin)) * inv;
        uint64_t step = uint64_t(amin) * inv;
        for (int32_t i = 0; i <= amaj; i++, p += smaj, at += step)
            put(p + ptrdiff_t(at >> walkshift) * smin);
        return;
    }
    // f is the walk's error term negated: the minor step is taken when
    // f < 0 (|f| <= amaj), so its mask is the sign of f and the step needs
    // no branch (its pattern follows the slope, which a branch predictor
    // does not learn).
    int32_t f = amaj / 2 - amin;
    for (int32_t i = 0; i <= amaj; i++) {
        put(p);
        int32_t minor = f >> 31;
        p += smaj + (smin & ptrdiff_t(minor));
        f = (f - amin) + (amaj & minor);
    }
}

template <int32_t R, class coord>
inline bool pixelrecorder::recordpolyline(const coord* xy, int32_t count, int32_t left, int32_t top,
                                          const coord* lo, const coord* hi, bool skipcentres) {
    if (count < 2) return false;
    int64_t x0 = std::min<int64_t>(lo[0], xy[0]), y0 = std::min<int64_t>(lo[1], xy[1]);
    int64_t x1 = std::max<int64_t>(hi[0], xy[0]), y1 = std::max<int64_t>(hi[1], xy[1]);
    int64_t l = left, t = top;
    if (!(l + x0 - R >= 0 && t + y0 >= 0 && l + x1 + R < width && t + y1 < height)) return false;
    xlo = std::min(xlo, int32_t(l + x0 - R));
    xhi = std::max(xhi, int32_t(l + x1 + R));
    ylo = std::min(ylo, int32_t(t + y0));
    yhi = std::max(yhi, int32_t(t + y1));
    // Every point but point 0 without the centre lines ends a line drawn.
    minx = std::min<int64_t>(minx, skipcentres ? lo[0] : x0);
    miny = std::min<int64_t>(miny, skipcentres ? lo[1] : y0);
    // Each line as the widened points of its walk. A line whose ends are at
    // most 2 apart on both axes has one point between them, (x0 + dx / 2,
    // y0 + dy / 2) (the walk of two major steps takes its minor step first
    // only when both steps are minor; shorter walks have none, and the
    // point is then the first end). Each line draws its last end and that
    // middle point; its first end is the last end of the line before,
    // unless that one is not drawn.
    ptrdiff_t w = width;
    maskbyte* base = mask.get() + t * w + l;
    auto put = [](maskbyte* q) {
        if (R == 0)
            q[0] = maskbyte::set;
        else
            q[-1] = q[0] = q[1] = maskbyte::set;
    };
    // Line k, from point k - 1 to point k; firstend: its first end drawn
    // too (the line before it is not).
    auto line = [&](int32_t k, bool firstend) __attribute__((always_inline)) {
        int32_t ax = int32_t(xy[2 * (k - 1)]), ay = int32_t(xy[2 * (k - 1) + 1]);
        int32_t bx = int32_t(xy[2 * k]), by = int32_t(xy[2 * k + 1]);
        int32_t dx = bx - ax, dy = by - ay;
        if (uint32_t(dx + 2) <= 4 && uint32_t(dy + 2) <= 4) {
            maskbyte* a = base + ay * w + ax;
            if (firstend) put(a);
            put(a + middle[(dy + 2) * 5 + dx + 2]);
            put(a + dy * w + dx);
        } else if (uint32_t(dx + shortwalkreach - 1) <= 2 * shortwalkreach - 2 &&
                   uint32_t(dy + shortwalkreach - 1) <= 2 * shortwalkreach - 2) {
            // Every point of the walk from the table, a fixed count of
            // points (the last end repeated) without a branch.
            maskbyte* a = base + ay * w + ax;
            const shortwalkpoints& s =
                shortwalk[size_t(dy + shortwalkreach - 1)][size_t(dx + shortwalkreach - 1)];
            for (int32_t i = 0; i < shortwalkreach; i++) put(a + s.y[i] * w + s.x[i]);
        } else {
            walkwidened<R>(int32_t(l + ax), int32_t(t + ay), int32_t(l + bx), int32_t(t + by));
        }
    };
    // Ten lines at a time, the first of them a centre line (left out with
    // skipcentres, and then the next line draws its first end).
    int32_t k = 1;
    for (; k + 9 < count; k += 10) {
        if (!skipcentres) line(k, k == 1);
        line(k + 1, skipcentres);
        for (int32_t j = 2; j < 10; j++) line(k + j, false);
    }
    for (int32_t phase = 1; k < count; k++, phase++) {
        if (phase == 1 && skipcentres) continue;
        line(k, k == 1 || (phase == 2 && skipcentres));
    }
    return true;
}

// The recorder as what the viewport's line and dot routines draw on (see
// font/viewport.h): spans recorded and clipped to its area (a clipped span
// marks it spilled), line ends noted, for a canvas of the given thickness;
// outline and points are the recording's scratch.
struct recordtarget {
    pixelrecorder& rec;
    int32_t thickness;
    outlinescratch& outline;
    std::vector<int64_t>& points;
    static constexpr bool records = true;

    int64_t width() const { return rec.width; }
    int64_t height() const { return rec.height; }
    // A line end (viewport coordinates).
    void end(int64_t x, int64_t y) {
        rec.minx = std::min(rec.minx, x);
        rec.miny = std::min(rec.miny, y);
    }
    // Row y, columns x0 .. x1 (any values).
    void span(int64_t y, int64_t x0, int64_t x1) {
        if (y < 0 || y >= rec.height || x0 < 0 || x1 >= rec.width) {
            rec.spilled = true;
            if (y < 0 || y >= rec.height) return;
            if (x0 < 0) x0 = 0;
            if (x1 >= rec.width) x1 = rec.width - 1;
            if (x0 > x1) return;
        }
        rec.add(int32_t(y), int32_t(x0), int32_t(x1));
    }
    // The walk from (x0, y0) to (x1, y1) (area coordinates), each point
    // widened to columns x - r .. x + r (r is 0 or 1).
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t r) {
        if (std::min(x0, x1) - r >= 0 && std::min(y0, y1) >= 0 &&
            std::max(x0, x1) + r < rec.width && std::max(y0, y1) < rec.height) {
            rec.addline(int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1), r);
            return;
        }
        linewalk::walk(x0, y0, x1, y1, -r, width() + r, -r, height() + r,
                       [&](int64_t x, int64_t y) { span(y, x - r, x + r); });
    }
};

// Plots the spans with the colour by the rule of mybitmap::plot, noting
// their rows in written.
void replayspans(mybitmap& c, writtenrows& written, const pixelspan* spans, size_t n,
                 uint32_t colour);
// The same spans moved by (dx, dy) and clipped to the canvas.
void replayspansat(mybitmap& c, writtenrows& written, const pixelspan* spans, size_t n,
                   uint32_t colour, int64_t dx, int64_t dy);

// What a cache look-up found.
enum class cachereplay { missing, replayed, tooclose };

// Whether characters drawn on the surface may be cached: it has a cache,
// its font is the built-in one and its cachechars is set.
bool charcacheusable(const surface& on);

// How a character is drawn when the cache has no entry for it: into a
// recorder with its cell at (x, y) of the viewport at, or straight onto the
// canvas of port with its cell at (x, y).
struct chardrawing {
    virtual void record(recordtarget& to, const viewport& at, int64_t x, int64_t y) const = 0;
    virtual void straight(const viewport& port, int64_t x, int64_t y) const = 0;

  protected:
    ~chardrawing() = default;
};

// The character cache: entries of recorded pixels by charkey, within
// capacities of spans and entries given when it is made (clamped to
// maxcachedspans and maxcachedchars), emptied whole when an entry would
// pass one. Safe to use from several threads at once.
class charcache {
  public:
    explicit charcache(int64_t spans = maxcachedspans, int32_t chars = maxcachedchars);
    ~charcache();
    charcache(const charcache&) = delete;
    charcache& operator=(const charcache&) = delete;

    // Draws one character through the cache. key holds everything but the
    // position; the cell is at (x, y) of port, on the canvas c. A free
    // entry is replayed moved, or recorded in a box around the cell (pen:
    // the stroke width, which widens the box); a character too near the top
    // or left edge for it, or too big for its box, goes through an anchored
    // entry. Drawn straight when the cache cannot be used. With only set,
    // nothing is drawn and the canvas is only read: the entries the draw
    // would replay are recorded where missing, and *only gets the free
    // entry's least line end.
    void draw(const viewport& port, charkey key, int64_t x, int64_t y, double pen, mybitmap& c,
              const chardrawing& drawing, cachereach* only = nullptr);

    // Replays the entry for key with the colour, moved by (dx, dy) and
    // clipped to the canvas, noting the rows in written. A free entry is replayed only for a cell
    // at (x, y) with x + minx >= 0 and y + miny >= 0 (else: tooclose); an anchored one is called
    // with dx = dy = x = y = 0.
    cachereplay replay(const charkey& key, mybitmap& c, writtenrows& written, uint32_t colour,
                       int64_t dx = 0, int64_t dy = 0, int64_t x = 0, int64_t y = 0);
    // What replay would find for the same arguments, without drawing; minx
    // and miny (when not null) get the entry's least line end relative to
    // the cell when it is there.
    cachereplay find(const charkey& key, int64_t x = 0, int64_t y = 0, int64_t* minx = nullptr,
                     int64_t* miny = nullptr);
    // Stores an entry (minx, miny: the least line end relative to the cell,
    // for a free entry); when the cache would pass a capacity it is emptied
    // first.
    void store(const charkey& key, std::vector<pixelspan>&& spans, int64_t minx = 0,
               int64_t miny = 0);
    // Counts the times the cache emptied itself: an entry found while it
    // stays the same is still held.
    uint64_t generation() const { return emptied.load(std::memory_order_acquire); }

    // --- for tests and benchmarks ---------------------------------------
    // Entries and spans held.
    int32_t entries();
    int64_t spans();
    // Forgets every entry, as on passing a capacity (the recorders stay).
    void forget();

  private:
    struct entry;
    struct keyhash {
        size_t operator()(const charkey& k) const;
    };
    // Empties the cache; lock held.
    void empty();

    const int64_t spanlimit;
    const int32_t charlimit;
    std::mutex lock;
    std::unordered_map<charkey, entry, keyhash> held;
    int64_t heldspans = 0;
    std::atomic<uint64_t> emptied{0};
};
