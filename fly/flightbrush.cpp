#include "fly/flightbrush.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fly/flightstroke.h"
#include "font/brush.h"
#include "font/font.h"

namespace {

// A record's centre line, point k on the canvas.
struct centreline {
    const flightstroke& r;
    double x(uint32_t k) const {
        return (r.points[2 * k] >> 1) * double(r.boxwidth) * fontscale + r.originx;
    }
    double y(uint32_t k) const {
        return (r.points[2 * k + 1] >> 1) * double(r.boxheight) * fontscale + r.originy;
    }
};

// Squared distance of (px, py) from the segment a .. b.
double segmentdistance2(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0;
    double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey;
}

// How far the median of a brush stroke (scaled by sx, sy, moved by dx)
// lies from the record's centre line: the mean of its points' squared
// distances.
double mediandistance(const brushstroke& s, const flightstroke& r, double sx, double sy,
                      double dx) {
    if (s.median.empty()) return std::numeric_limits<double>::infinity();
    centreline c{r};
    double sum = 0;
    for (const brushpoint& m : s.median) {
        double px = m.x * sx + dx, py = m.y * sy, best = std::numeric_limits<double>::infinity();
        for (uint32_t k = 1; k < r.npoints; k++)
            best = std::min(best, segmentdistance2(px, py, c.x(k - 1), c.y(k - 1), c.x(k), c.y(k)));
        sum += best;
    }
    return sum / double(s.median.size());
}

}  // namespace

void addglyphpieces(const currentfont& font, flightstores& st, int32_t first, uint16_t code) {
    flightpieces& ps = st.pieces;
    if (!ps.used || first != int32_t(ps.pieces.size()) || first >= st.flightcount) return;
    thread_local std::vector<brushstroke> strokes;
    if (!font.builtin() || !brushglyph(code, strokes)) strokes.clear();
    int32_t count = st.flightcount - first;
    // The record each brush stroke belongs to.
    std::vector<int32_t> owner(strokes.size());
    const flightstroke& lead = st.flightstrokes[first];
    double sx = double(lead.boxwidth) / brushgrid, sy = double(lead.boxheight) / brushgrid;
    for (size_t j = 0; j < strokes.size(); j++) {
        if (strokes.size() == size_t(count)) {
            owner[j] = int32_t(j);
            continue;
        }
        double best = std::numeric_limits<double>::infinity();
        for (int32_t i = 0; i < count; i++) {
            double d =
                mediandistance(strokes[j], st.flightstrokes[first + i], sx, sy, lead.originx);
            if (d < best) best = d, owner[j] = i;
        }
    }
    brushshape& shape = ps.shape;
    for (int32_t i = 0; i < count; i++) {
        const flightstroke& r = st.flightstrokes[first + i];
        flightpieces::piece p;
        p.character = first;
        p.firstcontour = int32_t(shape.ends.size());
        size_t from = shape.points.size();
        for (size_t j = 0; j < strokes.size(); j++)
            if (owner[j] == i)
                addbrushoutline(shape, strokes[j], double(r.boxwidth) / brushgrid,
                                double(r.boxheight) / brushgrid, r.originx, r.originy);
        if (shape.points.size() == from) {
            // The pen's lines of the brush style's characters without brush
            // outlines.
            centreline c{r};
            double radius = std::max(brushpenshare * r.boxheight, brushpenleast) * 0.5;
            for (uint32_t k = 1; k < r.npoints; k++)
                addpenline(shape, c.x(k - 1), c.y(k - 1), c.x(k), c.y(k), radius);
        }
        p.contours = int32_t(shape.ends.size()) - p.firstcontour;
        // Relative to the centre, on the path's grid.
        for (size_t k = from; k < shape.points.size(); k++) {
            brushshape::point& q = shape.points[k];
            q.x = ongrid(q.x) - r.centrex;
            q.y = ongrid(q.y) - r.centrey;
            p.reach = std::max(p.reach, std::hypot(q.x, q.y));
        }
        ps.pieces.push_back(p);
    }
}
