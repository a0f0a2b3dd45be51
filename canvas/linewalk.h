// Bounded Bresenham walk.
//
// The walk visits the points of the integer line from (x0, y0) to (x1, y1)
// in the error-term form of `drawline` (both end points, first to second),
// but only those inside the half-open box [xmin, xmax) x [ymin, ymax): the
// steps before the box are skipped in closed form, and the walk stops when
// it leaves the box, so a line millions of pixels long costs only the
// points that land in it.
//
// x-major (adx >= ady): before plotting step i the minor coordinate has
// moved k(i) = max(0, ceil((e0 + (i - 1) * ady) / adx)) times, where
// e0 = ady - adx / 2; k is monotone in i, so the steps whose points lie in
// the box form one interval. y-major is the same with the axes swapped.
#pragma once

#include <algorithm>
#include <cstdint>

namespace linewalk {

using i128 = __int128;

// ceil(n / d) for d > 0.
inline i128 ceildiv(i128 n, i128 d) {
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// Minor-axis steps taken before major step i.
inline int64_t minorsteps(int64_t i, int64_t e0, int64_t amaj, int64_t amin) {
    i128 k = ceildiv(i128(e0) + i128(i - 1) * amin, amaj);
    return k < 0 ? 0 : int64_t(k);
}

// First step i in [lo, hi] whose minor offset s * k(i) satisfies
// start + s * k(i) >= bound (s = +1) or <= bound (s = -1); hi + 1 if none.
template <class pred>
inline int64_t firststep(int64_t lo, int64_t hi, pred ok) {
    while (lo <= hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (ok(mid))
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo;
}

// The same points without any box, for reference and tests: every point
// from the first to the last.
template <class fn>
inline void walkall(int64_t x0, int64_t y0, int64_t x1, int64_t y1, fn visit) {
    int64_t adx = x1 >= x0 ? x1 - x0 : x0 - x1;
    int64_t ady = y1 >= y0 ? y1 - y0 : y0 - y1;
    int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int64_t x = x0, y = y0;
    if (adx >= ady) {
        int64_t e = ady - adx / 2;
        for (int64_t i = 0; i <= adx; i++) {
            visit(x, y);
            if (e > 0) {
                y += sy;
                e -= adx;
            }
            x += sx;
            e += ady;
        }
    } else {
        int64_t e = adx - ady / 2;
        for (int64_t i = 0; i <= ady; i++) {
            visit(x, y);
            if (e > 0) {
                x += sx;
                e -= ady;
            }
            y += sy;
            e += adx;
        }
    }
}

// Calls visit(x, y) for every point of the line inside the box, in order.
// Inlined into every caller, so that the visit runs inside the loop.
template <class fn>
inline __attribute__((always_inline)) void walk(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                                int64_t xmin, int64_t xmax, int64_t ymin,
                                                int64_t ymax, fn visit) {
    if (xmin >= xmax || ymin >= ymax) return;
    // Every point lies between the end points: a line with both inside is
    // walked whole, without the search for its first and last steps.
    if (std::min(x0, x1) >= xmin && std::max(x0, x1) < xmax && std::min(y0, y1) >= ymin &&
        std::max(y0, y1) < ymax) {
        walkall(x0, y0, x1, y1, visit);
        return;
    }
    int64_t adx = x1 >= x0 ? x1 - x0 : x0 - x1;
    int64_t ady = y1 >= y0 ? y1 - y0 : y0 - y1;
    int64_t sx = x1 >= x0 ? 1 : -1;
    int64_t sy = y1 >= y0 ? 1 : -1;
    bool xmajor = adx >= ady;
    // Name the axes major/minor.
    int64_t maj0 = xmajor ? x0 : y0, min0 = xmajor ? y0 : x0;
    int64_t amaj = xmajor ? adx : ady, amin = xmajor ? ady : adx;
    int64_t smaj = xmajor ? sx : sy, smin = xmajor ? sy : sx;
    int64_t majlo = xmajor ? xmin : ymin, majhi = xmajor ? xmax : ymax;
    int64_t minlo = xmajor ? ymin : xmin, minhi = xmajor ? ymax : xmax;
    if (amaj == 0) {
        if (x0 >= xmin && x0 < xmax && y0 >= ymin && y0 < ymax) visit(x0, y0);
        return;
    }
    int64_t e0 = amin - amaj / 2;
    // Steps whose major coordinate is inside: maj0 + smaj * i in [majlo, majhi).
    int64_t ilo, ihi;
    if (smaj > 0) {
        ilo = majlo - maj0;
        ihi = majhi - 1 - maj0;
    } else {
        ilo = maj0 - (majhi - 1);
        ihi = maj0 - majlo;
    }
    ilo = std::max<int64_t>(ilo, 0);
    ihi = std::min<int64_t>(ihi, amaj);
    if (ilo > ihi) return;
    // Steps whose minor coordinate is inside; k(i) is non-decreasing.
    auto minorat = [&](int64_t i) { return min0 + smin * minorsteps(i, e0, amaj, amin); };
    int64_t a, b;  // [a, b) of steps with the minor coordinate inside
    if (smin > 0) {
        a = firststep(ilo, ihi, [&](int64_t i) { return minorat(i) >= minlo; });
        b = firststep(a, ihi, [&](int64_t i) { return minorat(i) >= minhi; });
    } else {
        a = firststep(ilo, ihi, [&](int64_t i) { return minorat(i) < minhi; });
        b = firststep(a, ihi, [&](int64_t i) { return minorat(i) < minlo; });
    }
    if (a >= b) return;
    // Resume the ordinary recurrence at step a.
    int64_t k = minorsteps(a, e0, amaj, amin);
    int64_t e = int64_t(i128(e0) + i128(a) * amin - i128(k) * amaj);
    int64_t maj = maj0 + smaj * a, mnr = min0 + smin * k;
    for (int64_t i = a; i < b; i++) {
        if (xmajor)
            visit(maj, mnr);
        else
            visit(mnr, maj);
        if (e > 0) {
            mnr += smin;
            e -= amaj;
        }
        maj += smaj;
        e += amin;
    }
}

}  // namespace linewalk
