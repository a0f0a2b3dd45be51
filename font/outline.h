// Stroke outlines: the polyline a pen of width w covers around one stroke,
// in viewport coordinates (x right, y down), built by
// viewport::strokeoutline and drawn by viewport::portsmoothchar.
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

#include <cstdint>

// Outline capacities.
constexpr int32_t maxoutlinepoints = 1000;       // points in the scratch store
constexpr int32_t maxoutlinestrokepoints = 100;  // stroke points that fit: 10n - 9 <= 1000
constexpr int32_t strokeendsearch = 8000;        // entries searched for a stroke's end
// Outlines drawn per stroke at most: one per 2 pixels of a pen 5000 pixels
// wide, the widest character cell. Keeps huge or infinite stroke widths
// from looping for ever (w - 2 == w beyond 2^53).
constexpr int32_t maxoutlinesperstroke = 2500;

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
// The end style of an open stroke, shared by the editor's outlines and the
// flight's paths: at the start (first segment, at a) and at the end (last
// segment, at b). Style 2 points the end, 3 tapers it to half the width, 4
// flares it to 1.4 times; any other style leaves it square. The third points
// are moved by the taper only.
void shapeends(int32_t style, bool first, bool last, outlinepoint a, outlinepoint b,
               segmentcorners& c);

struct strokeoutlineresult {
    bool drawn = false;      // false: the cursor entry ends the glyph, or lies outside the stream
    int32_t n = 0;           // points of the stroke
    bool endsglyph = false;  // its last point carries the glyph-end bit
    int32_t next = 0;        // entry after its last point
};

// The outline built by the last viewport::strokeoutline call on this thread:
// lastoutlinesize() points (10n - 9 for the n points drawn, at most
// maxoutlinepoints), valid until the next call.
const outlinepoint* lastoutline();
int32_t lastoutlinesize();
