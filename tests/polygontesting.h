// A reference rasterisation for the brush tests: polygons (flattened
// outlines) and the coverage of a pixel by their union, from samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A closed polygon in pixels, with its box.
struct polygon {
    std::vector<std::pair<double, double>> points;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    void push_back(std::pair<double, double> p) {
        points.push_back(p);
        x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
    }
};

// Whether the point lies inside the polygon (its winding number is not 0).
inline bool inside(const polygon& p, double x, double y) {
    if (x < p.x0 || x > p.x1 || y < p.y0 || y > p.y1) return false;
    int winding = 0;
    const auto& q = p.points;
    for (size_t i = 0; i < q.size(); i++) {
        auto [x0, y0] = q[i];
        auto [x1, y1] = q[(i + 1) % q.size()];
        double side = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
        if (y0 <= y && y1 > y && side > 0) winding++;
        if (y1 <= y && y0 > y && side < 0) winding--;
    }
    return winding != 0;
}

// Coverage 0 .. 1 of pixel (x, y) by the union of the polygons, from
// samples x samples points.
inline double reference(const std::vector<polygon>& shape, int32_t x, int32_t y, int samples) {
    int hits = 0;
    for (int j = 0; j < samples; j++)
        for (int i = 0; i < samples; i++) {
            double px = x + (i + 0.5) / samples, py = y + (j + 0.5) / samples;
            for (const polygon& p : shape)
                if (inside(p, px, py)) {
                    hits++;
                    break;
                }
        }
    return hits / double(samples * samples);
}
