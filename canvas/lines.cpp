#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"

// Brush radii accepted by brushstamp.
constexpr int32_t minbrushradius = 1;
constexpr int32_t maxbrushradius = 20000;

// put for a pixel that may lie off the canvas (the operation counted).
static inline __attribute__((always_inline)) void plotcounted(mybitmap& m, int32_t x, int32_t y,
                                                              uint32_t c) {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return;
    m.put(x, y, c);
}

// The one walk behind both forms of drawline and of drawthickline; inlined
// into each, so that the 32-bit forms keep what the compiler knows of their
// ends.
static inline __attribute__((always_inline)) void walkline(mybitmap& m, int64_t x0, int64_t y0,
                                                           int64_t x1, int64_t y1) {
    if (m.empty()) return;
    uint32_t c = m.pencolour;
    m.generation++;
    linewalk::walk(x0, y0, x1, y1, 0, m.width, 0, m.height,
                   [&](int64_t x, int64_t y) { m.put(int32_t(x), int32_t(y), c); });
}

void mybitmap::drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    walkline(*this, x0, y0, x1, y1);
}

void mybitmap::drawlinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    walkline(*this, x0, y0, x1, y1);
}

// Half-width of row e of a disk of radius r: truncate(sqrt(r² - e²) + 0.5).
static int64_t diskhalfwidth(int64_t r, int64_t e) {
    return int64_t(std::sqrt(double(r * r - e * e)) + 0.5);
}

void mybitmap::disk(int32_t cx, int32_t cy, int32_t r) {
    if (r <= 0 || empty()) return;
    // Rows cy - r + 1 .. cy + r; only those on the canvas can show anything.
    int64_t first = std::max<int64_t>(int64_t(cy) - r + 1, 0);
    int64_t last = std::min<int64_t>(int64_t(cy) + r, height - 1);
    uint32_t c = pencolour;
    generation++;
    for (int64_t y = first; y <= last; y++) {
        int64_t h = diskhalfwidth(r, y - cy);
        int64_t a = std::max<int64_t>(int64_t(cx) - h, 0);
        int64_t b = std::min<int64_t>(int64_t(cx) + h, width - 1);
        for (int64_t x = a; x <= b; x++) put(int32_t(x), int32_t(y), c);
    }
}

namespace {

// Builds the stamp of radius r: the pixels of disk(r, r, r) in a
// (2r + 1)-pixel box, less those of disk(r, r, r - 3) when r > 4, column by
// column. Computed from the disks' rows directly, which gives the same
// offsets as painting the two disks into a scratch canvas and reading back
// the pixels of the outer colour.
brush buildstamp(int32_t r) {
    int64_t side = 2 * int64_t(r) + 1;
    std::vector<std::vector<int32_t>> columns(side);
    for (int64_t y = 1; y <= 2 * int64_t(r); y++) {
        int64_t e = y - r;
        int64_t h = diskhalfwidth(r, e);
        int64_t ia = 1, ib = 0;  // inner interval, empty unless inside the inner disk
        if (r > 4) {
            int64_t ri = r - 3;
            if (y >= r - ri + 1 && y <= r + ri) {
                int64_t hi = diskhalfwidth(ri, e);
                ia = r - hi;
                ib = r + hi;
            }
        }
        for (int64_t x = r - h; x <= r + h; x++)
            if (x < ia || x > ib) columns[x].push_back(int32_t(y));
    }
    size_t n = 0;
    for (auto& col : columns) n += col.size();
    std::shared_ptr<brushoffset[]> s(new brushoffset[n + 1]);
    size_t k = 0;
    for (int64_t x = 0; x < side; x++)
        for (int32_t y : columns[x]) s[k++] = {int32_t(x), y};
    s[k] = {-1, 0};
    return s;
}

std::mutex brushlock;
int32_t cachedradius = 0;
brush cachedstamp;

}  // namespace

brush brushstamp(int32_t r) {
    if (r < minbrushradius) throw std::runtime_error("半径过小");
    if (r > maxbrushradius) throw std::runtime_error("半径过大");
    std::lock_guard<std::mutex> hold(brushlock);
    if (r == cachedradius && cachedstamp) return cachedstamp;
    cachedstamp = buildstamp(r);
    cachedradius = r;
    return cachedstamp;
}

static inline __attribute__((always_inline)) void stampline(mybitmap& m, int64_t x0, int64_t y0,
                                                            int64_t x1, int64_t y1) {
    if (m.empty()) return;
    int32_t r = m.thickness / 2;
    if (r <= 0) r = 1;
    brush s = brushstamp(r);
    uint32_t c = m.pencolour;
    m.generation++;
    // A point further than r outside the canvas stamps nothing on it.
    linewalk::walk(x0, y0, x1, y1, -int64_t(r), int64_t(m.width) + r, -int64_t(r),
                   int64_t(m.height) + r, [&](int64_t x, int64_t y) {
                       for (const brushoffset* o = s.get(); o->dx >= 0; o++)
                           plotcounted(m, int32_t(x - r + o->dx), int32_t(y - r + o->dy), c);
                   });
}

void mybitmap::drawthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    stampline(*this, x0, y0, x1, y1);
}

void mybitmap::drawthicklinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    stampline(*this, x0, y0, x1, y1);
}
