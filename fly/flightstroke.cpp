#include "fly/flightstroke.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "app/settings.h"
#include "font/outline.h"
#include "font/font.h"

flightstroke* flightstrokes = nullptr;
double* pathstore = nullptr;
double* trackstore = nullptr;
int32_t flightstrokesmade = 0;
int32_t flightcount = 0;
int64_t pathstoreused = 0;
int64_t trackstoreused = 0;
bool flightstoresfull = false;

namespace {

// Below this magnitude a difference, a half-width or a determinant counts as 0.
constexpr double tiny = 1e-15;
// Font units to pixels: 1/128.
constexpr double fontscale = 0.0078125;
// The grid of path points and centres: 2^32 steps per pixel.
constexpr double gridsteps = 4294967296.0;

// Address space that costs no resident memory until written; null when the
// system refuses it.
void* reservepages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

std::once_flag reserveonce;

// The line p x + q y + r = 0.
struct line3 {
    double p, q, r;
};

using point2 = outlinepoint;

// Where two lines cross (Cramer's rule); false, and `at` untouched, when
// they are parallel or nearly so.
bool cross(const line3& a, const line3& b, point2& at) {
    double d = a.p * b.q - a.q * b.p;
    if (!(std::fabs(d) >= tiny)) return false;
    at = {(-a.r * b.q + a.q * b.r) / d, (-a.p * b.r + a.r * b.p) / d};
    return true;
}

// The cosine of the angle between two directions; NaN when either has no length.
double cosine(point2 u, point2 v) {
    return (u.x * v.x + u.y * v.y) /
           (std::sqrt(u.x * u.x + u.y * u.y) * std::sqrt(v.x * v.x + v.y * v.y));
}

point2 towards(point2 a, point2 b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

double ongrid(double v) {
    return std::nearbyint(v * gridsteps) / gridsteps;
}

// The centre line through A and B; false for a segment of no length.
bool centreline(point2 a, point2 b, line3& l) {
    double dx = b.x - a.x, dy = b.y - a.y;
    bool xmoves = std::fabs(dx) >= tiny, ymoves = std::fabs(dy) >= tiny;
    if (xmoves && ymoves)
        l = {1 / dx, -1 / dy, a.y / dy - a.x / dx};
    else if (xmoves)
        l = {0, 1, -a.y};
    else if (ymoves)
        l = {1, 0, -a.x};
    else
        return false;
    return true;
}

flightstroke& recordat(int32_t i) {
    while (flightstrokesmade <= i) new (&flightstrokes[flightstrokesmade++]) flightstroke();
    return flightstrokes[i];
}

}  // namespace

bool reserveflightstores() {
    std::call_once(reserveonce, [] {
        void* r = reservepages(sizeof(flightstroke) * size_t(maxflightstrokes));
        void* p = reservepages(sizeof(double) * size_t(pathstorecapacity));
        void* t = reservepages(sizeof(double) * size_t(trackstorecapacity));
        if (r && p && t) {
            flightstrokes = static_cast<flightstroke*>(r);
            pathstore = static_cast<double*>(p);
            trackstore = static_cast<double*>(t);
            return;
        }
        if (r) munmap(r, sizeof(flightstroke) * size_t(maxflightstrokes));
        if (p) munmap(p, sizeof(double) * size_t(pathstorecapacity));
        if (t) munmap(t, sizeof(double) * size_t(trackstorecapacity));
    });
    return flightstrokes != nullptr;
}

void resetflightstores() {
    flightcount = 0;
    pathstoreused = 0;
    trackstoreused = 0;
    flightstoresfull = false;
}

bool makestroke(flightstroke& record, int32_t x, int32_t cursor, int32_t width, int32_t height) {
    record.laststroke = false;
    const uint8_t* s = font.stream;
    int32_t length = font.streamlength;
    if (!s || cursor < 0 || cursor >= length || (s[2 * cursor + 1] & 1)) return false;

    // First point: the cursor point, or the one after it when the cursor
    // point is a one-point stroke.
    int32_t first = cursor;
    if (s[2 * cursor] & 1) first++;
    if (first >= length - 1) return false;
    // Last point: the next point with the stroke-end bit, looked for among
    // the flightstrokesearch points after the first. Without one, the stroke
    // runs over flightstrokesearch + 2 points and the last point searched
    // stands for its end; a stream that ends first ends the stroke there.
    int32_t after = length - 1 - first;
    int32_t limit = std::min(flightstrokesearch, after);
    int32_t j = 1;
    while (j <= limit && !(s[2 * (first + j)] & 1)) j++;
    int32_t last, n;
    if (j <= limit) {
        last = first + j;
        n = j + 1;
    } else if (after > flightstrokesearch) {
        last = first + flightstrokesearch;
        n = flightstrokesearch + 2;
    } else {
        last = length - 1;
        n = after + 1;
    }
    int32_t npath = 10 * n - 9;
    if (!pathstore || !trackstore) return false;
    if (flightstoresfull || pathstoreused + 2 * int64_t(npath) > pathstorecapacity ||
        trackstoreused + trackdoubles > trackstorecapacity) {
        flightstoresfull = true;
        return false;
    }

    bool closed = std::abs((s[2 * first] & ~1) - (s[2 * last] & ~1)) < 3 &&
                  std::abs((s[2 * first + 1] & ~1) - (s[2 * last + 1] & ~1)) < 3;
    record.laststroke = s[2 * last + 1] & 1;
    record.points = s + 2 * first;
    record.npoints = uint32_t(n);
    record.npath = npath;
    record.pathx = pathstore + pathstoreused;
    record.pathy = record.pathx + npath;
    pathstoreused += 2 * int64_t(npath);
    record.boxwidth = width;
    record.boxheight = height;
    record.originx = x;
    record.originy = 0;

    const uint8_t* e = record.points;
    auto at = [&](int32_t k) {
        return point2{(e[2 * k] >> 1) * double(record.boxwidth) * fontscale + record.originx,
                      (e[2 * k + 1] >> 1) * double(record.boxheight) * fontscale + record.originy};
    };
    double* px = record.pathx;
    double* py = record.pathy;
    auto put = [&](int32_t i, point2 p) {
        px[i] = p.x;
        py[i] = p.y;
    };

    // A stroke that begins with a segment of no length takes the centre line
    // of its first segment that has one, which passes through the same
    // point, or a horizontal line through it when no segment has a length.
    point2 p0 = at(0);
    line3 centre{0, 1, -p0.y};
    for (int32_t k = 1; k < n; k++)
        if (centreline(p0, at(k), centre)) break;

    put(0, p0);
    line3 l1 = centre, l2 = centre, prev1 = centre, prev2 = centre, first1 = centre,
          first2 = centre;
    point2 l1a = p0, l1b = p0, l2a = p0, l2b = p0;
    for (int32_t seg = 1; seg < n; seg++) {
        point2 a = at(seg - 1), b = at(seg);
        double dx = b.x - a.x, dy = b.y - a.y;
        int32_t style = fontnumber.load();
        centreline(a, b, centre);
        // The offset lines at half the stroke width on either side; a width
        // of 0 or less (or not a number) collapses them onto the centre line.
        double h = flightstrokewidth.load() * 0.5;
        if (h > maxflightstrokewidth * 0.5) h = maxflightstrokewidth * 0.5;
        double d = h >= tiny ? h * std::sqrt(centre.p * centre.p + centre.q * centre.q) : 0.0;
        l1 = {centre.p, centre.q, centre.r - d};
        l2 = {-centre.p, -centre.q, -centre.r - d};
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
        // Mitre with the previous segment: its side-1 corner at B and both
        // thirds on side 1 (and likewise on side 2) move to the crossing.
        int32_t base = 10 * (seg - 1);
        if (seg >= 2 && cosine({a.x - at(seg - 2).x, a.y - at(seg - 2).y}, {dx, dy}) > -0.5) {
            point2 m;
            if (cross(prev1, l1, m)) {
                put(base - 8, m);
                put(base - 7, m);
                put(base - 6, m);
                l1a = m;
            }
            if (cross(prev2, l2, m)) {
                put(base - 3, m);
                put(base - 2, m);
                put(base - 1, m);
                l2a = m;
            }
        }
        // Closing joint of a closed stroke with its first segment.
        bool lastseg = seg == n - 1;
        if (lastseg && seg >= 2 && closed) {
            point2 q1 = at(1);
            if (cosine({q1.x - p0.x, q1.y - p0.y}, {dx, dy}) > -0.5) {
                point2 m;
                if (cross(first1, l1, m)) {
                    put(5, m);
                    l1b = m;
                }
                if (cross(first2, l2, m)) {
                    put(6, m);
                    l2b = m;
                }
            }
        }
        point2 t1 = towards(l1b, l1a, 1.0 / 3), t2 = towards(l1b, l1a, 2.0 / 3);
        point2 u1 = towards(l2a, l2b, 1.0 / 3), u2 = towards(l2a, l2b, 2.0 / 3);
        // End styles of an open stroke.
        if (!closed) {
            segmentcorners c{l1a, l1b, l2a, l2b, t1, t2, u1, u2};
            shapeends(style, seg == 1, lastseg, a, b, c);
            l1a = c.l1a, l1b = c.l1b, l2a = c.l2a, l2b = c.l2b;
            t1 = c.t1, t2 = c.t2, u1 = c.u1, u2 = c.u2;
        }
        put(base + 1, b);
        put(base + 2, l1b);
        put(base + 3, t1);
        put(base + 4, t2);
        put(base + 5, l1a);
        put(base + 6, l2a);
        put(base + 7, u1);
        put(base + 8, u2);
        put(base + 9, l2b);
        put(base + 10, b);
        prev1 = l1;
        prev2 = l2;
    }

    // The centre, and the path relative to it, on the grid.
    double sx = 0, sy = 0;
    for (int32_t i = 0; i < npath; i++) {
        px[i] = ongrid(px[i]);
        py[i] = ongrid(py[i]);
        sx += px[i];
        sy += py[i];
    }
    record.centrex = ongrid(sx / npath);
    record.centrey = ongrid(sy / npath);
    for (int32_t i = 0; i < npath; i++) {
        px[i] -= record.centrex;
        py[i] -= record.centrey;
    }

    record.trackx = trackstore + trackstoreused;
    record.tracky = record.trackx + flightframes;
    record.trackz = record.tracky + flightframes;
    record.spin = record.trackz + flightframes;
    record.yaw = record.spin + flightframes;
    record.pitch = record.yaw + flightframes;
    trackstoreused += trackdoubles;
    return true;
}

void addglyphstrokes(int32_t x, uint16_t code, int32_t width, int32_t height) {
    int32_t glyph = findglyph(code);
    if (glyph == noglyph || !flightstrokes) return;
    int64_t cursor = glyph;
    while (cursor < font.streamlength) {
        if (flightcount >= maxflightstrokes) {
            flightstoresfull = true;
            return;
        }
        flightstroke& r = recordat(flightcount);
        if (!makestroke(r, x, int32_t(cursor), width, height)) return;
        flightcount++;
        cursor += r.npoints;
        if (r.laststroke) return;
    }
}
