// Stroke outlines: the polyline a pen of width w covers around one stroke,
// x right and y down. One builder (buildoutline) makes the editor's outlines
// (viewport::strokeoutline, drawn by viewport::portsmoothchar) and the
// flight's paths (makestroke); outlinerules holds where they differ.
//
// Glossary:
//   side 1   the offset line on the right-hand side of the direction of
//            travel on the canvas; side 2 is the one on the left.
//   corner   where an offset line meets the cross line through a segment's
//            end: L1A, L1B on side 1 at A and B, L2A, L2B on side 2.
//   mitre    the crossing of two consecutive segments' offset lines, which
//            replaces their corners when the turn is below 120 degrees.
//   closed   a stroke whose first and last points lie within one font unit.
//
// Layout of an outline of n points: entry 0 is the first point; segment s
// (1 .. n - 1, from A to B) owns entries 10(s - 1) + 1 .. 10s:
//   B, L1B, T1, T2, L1A, L2A, U1, U2, L2B, B
// with T1, T2 the thirds from L1B to L1A and U1, U2 those from L2A to L2B.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "font/screen.h"

// Outline capacities.
constexpr int32_t maxoutlinepoints = 1000;       // points in the scratch store
constexpr int32_t maxoutlinestrokepoints = 100;  // stroke points that fit: 10n - 9 <= 1000
constexpr int32_t strokeendsearch = 8000;        // entries searched for a stroke's end
// Outlines drawn per stroke at most: one per 2 pixels of a pen as wide as
// the widest character cell. Keeps huge or infinite stroke widths from
// looping for ever (w - 2 == w beyond 2^53).
constexpr int32_t maxoutlinesperstroke = maxcell / 2;

struct outlinepoint {
    double x;
    double y;
};

// The corners of one segment of an outline (L1A, L1B on side 1 at A and B,
// L2A, L2B on side 2) and its third points (T1, T2 from L1B towards L1A; U1,
// U2 from L2A towards L2B).
struct segmentcorners {
    outlinepoint l1a, l1b, l2a, l2b, t1, t2, u1, u2;
};
// The end style of an open stroke: at the start (first segment, at a) and at
// the end (last segment, at b). Style 2 points the end, 3 tapers it to half
// the width, 4 flares it to 1.4 times; any other style leaves it square. The
// third points are moved by the taper only.
void shapeends(int32_t style, bool first, bool last, outlinepoint a, outlinepoint b,
               segmentcorners& c);

// Whether a stroke is closed: its first and last entries of the stroke
// stream lie within one font unit of each other on both axes.
inline bool closedstroke(const uint8_t* firstentry, const uint8_t* lastentry) {
    auto near = [](int a, int b) { return (a & ~1) - (b & ~1) < 3 && (b & ~1) - (a & ~1) < 3; };
    return near(firstentry[0], lastentry[0]) && near(firstentry[1], lastentry[1]);
}

// How the editor's outlines and the flight's paths differ; the rest of the
// geometry is one.
struct outlinerules {
    int32_t endstyle = 1;  // the stroke style, fontnumber
    // Where the lines and corners start before the first segment: false,
    // the line x = 0 with every corner at the origin (the editor's); true,
    // the centre line of the first segment that has a length (a horizontal
    // line through point 0 when none has) with every corner at point 0 (the
    // flight's). Matters only where a segment has no length.
    bool seedfromstroke = false;
    // A pen narrower than `outlinetiny` (or not a number): false keeps the
    // previous segment's offset lines (and a negative width mirrors them);
    // true collapses them onto the centre line.
    bool thinpencollapses = false;
    // A mitre moves the corner at the previous segment's end: false, the
    // corner only; true, the corner and the two thirds beside it.
    bool mitremovesthirds = false;
};

namespace outlinegeometry {

// Below this magnitude a difference, a width or a determinant counts as 0.
constexpr double tiny = 1e-15;

// The line p x + q y + r = 0.
struct line3 {
    double p, q, r;
};

// Where two lines cross, by Cramer's rule; false (and at untouched) when
// they are parallel or nearly so.
inline bool cross(const line3& a, const line3& b, outlinepoint& at) {
    double d = a.p * b.q - a.q * b.p;
    if (!(std::fabs(d) >= tiny)) return false;
    at = {(-a.r * b.q + a.q * b.r) / d, (-a.p * b.r + a.r * b.p) / d};
    return true;
}

// The cosine of the angle between two directions; NaN when either has no length.
inline double cosine(outlinepoint u, outlinepoint v) {
    return (u.x * v.x + u.y * v.y) /
           (std::sqrt(u.x * u.x + u.y * u.y) * std::sqrt(v.x * v.x + v.y * v.y));
}

inline outlinepoint towards(outlinepoint a, outlinepoint b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

// The centre line through A and B; false (and l untouched) for a segment
// of no length.
inline bool centreline(outlinepoint a, outlinepoint b, line3& l) {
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

}  // namespace outlinegeometry

// The parts of a stroke's outline that do not depend on the pen, segment
// by segment, and the state the outline carries from one segment to the
// next; buildoutline and outlineframe below build from these two steps.
namespace outlinesteps {

using namespace outlinegeometry;

struct segment {
    line3 centre;          // the centre line in force (a segment of no length
                           // keeps the one before)
    line3 crossa, crossb;  // the cross lines through A and B
    double norm;           // sqrt(p^2 + q^2) of the centre line
    bool mitre;            // joined to the previous segment by a mitre
    bool closing;          // the closing joint with the first segment
};

struct state {
    line3 l1, l2, prev1, prev2, first1, first2;
    outlinepoint l1a, l1b, l2a, l2b;
};

// Where the lines and corners start (see outlinerules::seedfromstroke).
template <class pointfn>
inline void seed(int32_t n, const outlinerules& rules, pointfn at, line3& centre,
                 outlinepoint& corner) {
    outlinepoint p0 = at(0);
    centre = {1, 0, 0};
    corner = {0, 0};
    if (rules.seedfromstroke) {
        centre = {0, 1, -p0.y};
        for (int32_t k = 1; k < n; k++)
            if (centreline(p0, at(k), centre)) break;
        corner = p0;
    }
}

inline state startstate(const line3& centre, outlinepoint corner) {
    return {centre, centre, centre, centre, centre, centre, corner, corner, corner, corner};
}

// Segment seg from A to B (before: the point ahead of A; p0, q1: points 0
// and 1); centre holds the centre line in force and is updated.
inline void fix(int32_t seg, int32_t n, bool closed, outlinepoint before, outlinepoint a,
                outlinepoint b, outlinepoint p0, outlinepoint q1, line3& centre, segment& g) {
    double dx = b.x - a.x, dy = b.y - a.y;
    centreline(a, b, centre);
    g.centre = centre;
    g.norm = std::sqrt(centre.p * centre.p + centre.q * centre.q);
    g.crossa = {-centre.q, centre.p, centre.q * a.x - centre.p * a.y};
    g.crossb = {-centre.q, centre.p, centre.q * b.x - centre.p * b.y};
    g.mitre = seg >= 2 && cosine({a.x - before.x, a.y - before.y}, {dx, dy}) > -0.5;
    g.closing =
        seg == n - 1 && seg >= 2 && closed && cosine({q1.x - p0.x, q1.y - p0.y}, {dx, dy}) > -0.5;
}

// The entries of segment seg for a pen of half-width h.
template <class putfn>
inline void build(const outlinerules& rules, int32_t seg, int32_t n, bool closed, outlinepoint a,
                  outlinepoint b, const segment& g, double h, state& st, putfn put) {
    double dx = b.x - a.x, dy = b.y - a.y;
    const line3& centre = g.centre;
    // The two parallels at distance h.
    if (rules.thinpencollapses) {
        double d = h >= tiny ? h * g.norm : 0.0;
        st.l1 = {centre.p, centre.q, centre.r - d};
        st.l2 = {-centre.p, -centre.q, -centre.r - d};
    } else if (std::fabs(h) >= tiny) {
        double d = h * g.norm;
        st.l1 = {centre.p, centre.q, centre.r - d};
        st.l2 = {-centre.p, -centre.q, -centre.r - d};
    }
    // Corners on the cross lines through A and B.
    cross(st.l1, g.crossa, st.l1a);
    cross(st.l1, g.crossb, st.l1b);
    cross(st.l2, g.crossa, st.l2a);
    cross(st.l2, g.crossb, st.l2b);
    // Side 1 on the right of the travel (y down).
    if ((st.l1a.y - a.y) * dx - (st.l1a.x - a.x) * dy < 0) {
        std::swap(st.l1, st.l2);
        std::swap(st.l1a, st.l2a);
        std::swap(st.l1b, st.l2b);
    }
    if (seg == 1) {
        st.first1 = st.l1;
        st.first2 = st.l2;
    }
    // Mitre with the previous segment.
    int32_t base = 10 * (seg - 1);
    if (g.mitre) {
        outlinepoint m;
        if (cross(st.prev1, st.l1, m)) {
            put(base - 8, m);
            if (rules.mitremovesthirds) {
                put(base - 7, m);
                put(base - 6, m);
            }
            st.l1a = m;
        }
        if (cross(st.prev2, st.l2, m)) {
            if (rules.mitremovesthirds) {
                put(base - 3, m);
                put(base - 2, m);
            }
            put(base - 1, m);
            st.l2a = m;
        }
    }
    // Closing joint of a closed stroke with its first segment.
    if (g.closing) {
        outlinepoint m;
        if (cross(st.first1, st.l1, m)) {
            put(5, m);
            st.l1b = m;
        }
        if (cross(st.first2, st.l2, m)) {
            put(6, m);
            st.l2b = m;
        }
    }
    segmentcorners c{st.l1a,
                     st.l1b,
                     st.l2a,
                     st.l2b,
                     towards(st.l1b, st.l1a, 1.0 / 3),
                     towards(st.l1b, st.l1a, 2.0 / 3),
                     towards(st.l2a, st.l2b, 1.0 / 3),
                     towards(st.l2a, st.l2b, 2.0 / 3)};
    // End styles of an open stroke.
    if (!closed) shapeends(rules.endstyle, seg == 1, seg == n - 1, a, b, c);
    st.l1a = c.l1a, st.l1b = c.l1b, st.l2a = c.l2a, st.l2b = c.l2b;
    put(base + 1, b);
    put(base + 2, c.l1b);
    put(base + 3, c.t1);
    put(base + 4, c.t2);
    put(base + 5, c.l1a);
    put(base + 6, c.l2a);
    put(base + 7, c.u1);
    put(base + 8, c.u2);
    put(base + 9, c.l2b);
    put(base + 10, b);
    st.prev1 = st.l1;
    st.prev2 = st.l2;
}

}  // namespace outlinesteps

// Builds the outline of a stroke of n >= 1 points for a pen of half-width h
// (pixels) in the layout above: put(i, point) for i = 0 .. 10n - 10, each
// entry at least once, a mitre or a closing joint writing an earlier entry
// again. at(k) gives point k, 0 <= k < n (x right, y down).
template <class pointfn, class putfn>
void buildoutline(int32_t n, bool closed, double h, const outlinerules& rules, pointfn at,
                  putfn put) {
    outlinegeometry::line3 centre;
    outlinepoint corner;
    outlinesteps::seed(n, rules, at, centre, corner);
    outlinesteps::state st = outlinesteps::startstate(centre, corner);
    outlinepoint p0 = at(0), q1 = n > 1 ? at(1) : p0;
    put(0, p0);
    outlinepoint before = p0, a = p0;
    for (int32_t seg = 1; seg < n; seg++) {
        outlinepoint b = at(seg);
        outlinesteps::segment g;
        outlinesteps::fix(seg, n, closed, before, a, b, p0, q1, centre, g);
        outlinesteps::build(rules, seg, n, closed, a, b, g, h, st, put);
        before = a;
        a = b;
    }
}

// The outline of one stroke for several pens: the geometry that does not
// depend on the pen is worked out once (prepare), and each pen's outline
// (build) is then the one buildoutline makes, operation for operation.
struct outlineframe {
    int32_t n = 0;
    bool closed = false;
    outlinerules rules;
    outlinegeometry::line3 seedcentre{1, 0, 0};
    outlinepoint seedcorner{0, 0};
    outlinepoint points[maxoutlinestrokepoints];
    outlinesteps::segment segments[maxoutlinestrokepoints];  // 1 .. n - 1

    // A stroke of 1 <= count <= maxoutlinestrokepoints points; at(k) gives point k.
    template <class pointfn>
    void prepare(int32_t count, bool isclosed, const outlinerules& r, pointfn at) {
        n = count;
        closed = isclosed;
        rules = r;
        points[0] = at(0);
        for (int32_t k = 1; k < n; k++) points[k] = at(k);
        auto point = [&](int32_t k) { return points[k]; };
        outlinesteps::seed(n, rules, point, seedcentre, seedcorner);
        outlinegeometry::line3 centre = seedcentre;
        outlinepoint q1 = n > 1 ? points[1] : points[0];
        for (int32_t seg = 1; seg < n; seg++)
            outlinesteps::fix(seg, n, closed, points[seg >= 2 ? seg - 2 : 0], points[seg - 1],
                              points[seg], points[0], q1, centre, segments[seg]);
    }
    // buildoutline's entries for a pen of half-width h.
    template <class putfn>
    void build(double h, putfn put) const {
        outlinesteps::state st = outlinesteps::startstate(seedcentre, seedcorner);
        put(0, points[0]);
        for (int32_t seg = 1; seg < n; seg++)
            outlinesteps::build(rules, seg, n, closed, points[seg - 1], points[seg], segments[seg],
                                h, st, put);
    }
};

// What drawing stroke outlines one after another works in: the frame, the
// outline's points and, while recording, their pixels (x and y of point k at
// 2k and 2k + 1). Big: whoever draws many keeps one.
struct outlinescratch {
    outlineframe frame;
    outlinepoint points[maxoutlinepoints];
    int32_t pixels[2 * maxoutlinepoints];
};

struct strokeoutlineresult {
    bool drawn = false;      // false: the cursor entry ends the glyph, or lies outside the stream
    int32_t n = 0;           // points of the stroke
    bool endsglyph = false;  // its last point carries the glyph-end bit
    int32_t next = 0;        // entry after its last point
};
