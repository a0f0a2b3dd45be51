#include "font/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "app/settings.h"
#include "font/font.h"
#include "font/viewport.h"

namespace {

// Below this magnitude a difference, a width or a determinant counts as 0.
constexpr double tiny = 1e-15;
// Font units to pixels: 1/128.
constexpr double fontscale = 0.0078125;
// Outline ends are clamped here before the walk (see viewport::portlinefar).
constexpr double farlimit = 1152921504606846976.0;  // 2^60
// Cell positions are clamped here, so that a pixel (below 2^60) plus the
// position fits int64.
constexpr int64_t farcell = int64_t(1) << 61;

// The scratch store, reused by every outline on its thread.
thread_local outlinepoint store[maxoutlinepoints];
thread_local int32_t storesize = 0;

// The line p x + q y + r = 0.
struct line3 {
    double p, q, r;
};

// Where two lines cross, by Cramer's rule; false (and at untouched) when
// they are parallel or nearly so.
bool cross(const line3& a, const line3& b, outlinepoint& at) {
    double d = a.p * b.q - a.q * b.p;
    if (!(std::fabs(d) >= tiny)) return false;
    at = {(-a.r * b.q - a.q * -b.r) / d, (a.p * -b.r - -a.r * b.p) / d};
    return true;
}

// The cosine of the angle between two directions; NaN when either has no length.
double cosine(double ux, double uy, double vx, double vy) {
    return (ux * vx + uy * vy) / (std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy));
}

outlinepoint towards(outlinepoint a, outlinepoint b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

// One open end: the corners p1, p2 across it, the third points q1 (next to
// p1's side) and q2 (next to p2's side), and the stroke's point e.
void shapeend(int32_t style, outlinepoint e, outlinepoint& p1, outlinepoint& p2,
              outlinepoint& q1, outlinepoint& q2) {
    if (style == 2) {
        p1 = p2 = e;
    } else if (style == 3) {
        q1 = towards(q1, p1, 0.5);
        q2 = towards(q2, p2, 0.5);
        outlinepoint was1 = p1;
        p1 = towards(p1, p2, 0.25);
        p2 = towards(p2, was1, 0.25);
    } else if (style == 4) {
        outlinepoint was1 = p1;
        p1 = towards(p2, p1, 1.2);
        p2 = towards(was1, p2, 1.2);
    }
}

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

}  // namespace

const outlinepoint* lastoutline() {
    return store;
}
int32_t lastoutlinesize() {
    return storesize;
}

strokeoutlineresult viewport::strokeoutline(int64_t x, int64_t y, int32_t cursor, int32_t width,
                                            int32_t height, double w, bool withcentre) {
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
    bool closed = std::abs((s[2 * first] & ~1) - (s[2 * end] & ~1)) < 3 &&
                  std::abs((s[2 * first + 1] & ~1) - (s[2 * end + 1] & ~1)) < 3;
    // The geometry is built relative to the cell's origin and moved to
    // (x, y) in whole pixels when the lines are drawn (see topixel), so
    // that its rounding does not depend on where the cell lies. The line
    // x = 0 that a zero-length first segment or a pen below 2e-15 keeps is
    // therefore the cell's left edge.
    int64_t atx = std::clamp<int64_t>(x, -farcell, farcell);
    int64_t aty = std::clamp<int64_t>(y, -farcell, farcell);
    outlinepoint p[maxoutlinestrokepoints];
    p[0] = {0, 0};  // n >= 1: overwritten below
    for (int32_t k = 0; k < n; k++) {
        p[k].x = (s[2 * (first + k)] >> 1) * double(width) * fontscale;
        p[k].y = (s[2 * (first + k) + 1] >> 1) * double(height) * fontscale;
    }

    outlinepoint* o = store;
    o[0] = p[0];
    double h = w * 0.5;
    line3 centre{1, 0, 0}, l1{1, 0, 0}, l2{1, 0, 0}, prev1{1, 0, 0}, prev2{1, 0, 0};
    line3 first1{1, 0, 0}, first2{1, 0, 0};
    outlinepoint l1a{0, 0}, l1b{0, 0}, l2a{0, 0}, l2b{0, 0};
    for (int32_t seg = 1; seg < n; seg++) {
        outlinepoint a = p[seg - 1], b = p[seg];
        double dx = b.x - a.x, dy = b.y - a.y;
        int32_t style = fontnumber.load();
        // Centre line through A and B.
        bool xmoves = std::fabs(dx) >= tiny, ymoves = std::fabs(dy) >= tiny;
        if (xmoves && ymoves)
            centre = {1 / dx, -1 / dy, a.y / dy - a.x / dx};
        else if (xmoves)
            centre = {0, 1, -a.y};
        else if (ymoves)
            centre = {1, 0, -a.x};
        // The two parallels at distance h.
        if (std::fabs(h) >= tiny) {
            double d = h * std::sqrt(centre.p * centre.p + centre.q * centre.q);
            l1 = {centre.p, centre.q, centre.r - d};
            l2 = {-centre.p, -centre.q, -centre.r - d};
        }
        // Corners on the cross lines through A and B.
        line3 crossa{-centre.q, centre.p, centre.q * a.x - centre.p * a.y};
        line3 crossb{-centre.q, centre.p, centre.q * b.x - centre.p * b.y};
        cross(l1, crossa, l1a);
        cross(l1, crossb, l1b);
        cross(l2, crossa, l2a);
        cross(l2, crossb, l2b);
        // Side 1 on the right of the travel (y down).
        if ((l1a.y - a.y) * dx - (l1a.x - a.x) * dy < 0) {
            std::swap(l1, l2);
            std::swap(l1a, l2a);
            std::swap(l1b, l2b);
        }
        if (seg == 1) {
            first1 = l1;
            first2 = l2;
        }
        // Mitre with the previous segment.
        if (seg >= 2) {
            outlinepoint u{a.x - p[seg - 2].x, a.y - p[seg - 2].y};
            if (cosine(u.x, u.y, dx, dy) > -0.5) {
                outlinepoint m;
                if (cross(prev1, l1, m)) {
                    o[10 * (seg - 2) + 2] = m;
                    l1a = m;
                }
                if (cross(prev2, l2, m)) {
                    o[10 * (seg - 2) + 9] = m;
                    l2a = m;
                }
            }
        }
        // Closing joint of a closed stroke with its first segment.
        bool lastseg = seg == n - 1;
        if (lastseg && seg >= 2 && closed &&
            cosine(p[1].x - p[0].x, p[1].y - p[0].y, dx, dy) > -0.5) {
            outlinepoint m;
            if (cross(first1, l1, m)) {
                o[5] = m;
                l1b = m;
            }
            if (cross(first2, l2, m)) {
                o[6] = m;
                l2b = m;
            }
        }
        outlinepoint t1 = towards(l1b, l1a, 1.0 / 3), t2 = towards(l1b, l1a, 2.0 / 3);
        outlinepoint u1 = towards(l2a, l2b, 1.0 / 3), u2 = towards(l2a, l2b, 2.0 / 3);
        // End styles of an open stroke.
        if (!closed) {
            segmentcorners c{l1a, l1b, l2a, l2b, t1, t2, u1, u2};
            shapeends(style, seg == 1, lastseg, a, b, c);
            l1a = c.l1a, l1b = c.l1b, l2a = c.l2a, l2b = c.l2b;
            t1 = c.t1, t2 = c.t2, u1 = c.u1, u2 = c.u2;
        }
        outlinepoint* e = o + 10 * (seg - 1);
        e[1] = b;
        e[2] = l1b;
        e[3] = t1;
        e[4] = t2;
        e[5] = l1a;
        e[6] = l2a;
        e[7] = u1;
        e[8] = u2;
        e[9] = l2b;
        e[10] = b;
        prev1 = l1;
        prev2 = l2;
    }
    storesize = 10 * n - 9;

    // One open polyline, every point turned into a pixel once.
    int64_t px[maxoutlinepoints], py[maxoutlinepoints];
    bool ok[maxoutlinepoints];
    for (int32_t k = 0; k < storesize; k++)
        ok[k] = topixel(o[k].x, atx, px[k]) && topixel(o[k].y, aty, py[k]);
    if (!recordpolyline(px, py, ok, storesize, withcentre))
        for (int32_t k = 1, phase = 1; k < storesize; k++, phase = phase == 10 ? 1 : phase + 1) {
            if (phase == 1 && !withcentre) continue;
            if (ok[k - 1] && ok[k]) portthicklinefar(px[k - 1], py[k - 1], px[k], py[k]);
        }
    // The store in viewport coordinates.
    for (int32_t k = 0; k < storesize; k++) o[k].x += double(x), o[k].y += double(y);
    return res;
}

void viewport::smoothglyph(int64_t x, int64_t y, int32_t cursor, int32_t width, int32_t height) {
    for (;;) {
        double w = strokewidth.load();
        strokeoutlineresult r = strokeoutline(x, y, cursor, width, height, w);
        if (!r.drawn) return;
        // Nested outlines every 2 pixels down to a pen of 1. Their centre
        // lines are the first outline's (P(s - 1) to P(s) whatever the
        // width, the entries no joint moves), and plotting a pixel again
        // changes nothing (an opaque pen sets it, a translucent one blends
        // it once), so they are drawn once.
        for (int32_t k = 1; k < maxoutlinesperstroke && w - 2.0 * k >= 1; k++)
            strokeoutline(x, y, cursor, width, height, w - 2.0 * k, false);
        cursor = r.next;
        if (r.endsglyph) return;
    }
}

void shapeends(int32_t style, bool first, bool last, outlinepoint a, outlinepoint b,
               segmentcorners& c) {
    if (first) shapeend(style, a, c.l1a, c.l2a, c.t2, c.u1);
    if (last) shapeend(style, b, c.l1b, c.l2b, c.t1, c.u2);
}
