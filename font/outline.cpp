#include "font/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

using outlinegeometry::towards;

// One open end: the corners p1, p2 across it, the third points q1 (next to
// p1's side) and q2 (next to p2's side), and the stroke's point e.
void shapeend(int32_t style, outlinepoint e, outlinepoint& p1, outlinepoint& p2, outlinepoint& q1,
              outlinepoint& q2) {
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

}  // namespace

void shapeends(int32_t style, bool first, bool last, outlinepoint a, outlinepoint b,
               segmentcorners& c) {
    if (first) shapeend(style, a, c.l1a, c.l2a, c.t2, c.u1);
    if (last) shapeend(style, b, c.l1b, c.l2b, c.t1, c.u2);
}
