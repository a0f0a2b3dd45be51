#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"

namespace {

using points = std::vector<std::pair<int, int>>;

// The points of drawline in plotting order.
points lineorder(int x0, int y0, int x1, int y1) {
    points out;
    // The box is far wider than any line tested with this helper, so nothing is clipped and the
    // whole order is seen.
    linewalk::walk(x0, y0, x1, y1, -1000, 1000, -1000, 1000, [&](int64_t x, int64_t y) {
        out.push_back({int(x), int(y)});
    });
    return out;
}

// Draws the canvas as text, one line a row: '.' for opaque white and '#' for any other value,
// whatever its colour.
std::string picture(const mybitmap& c) {
    std::string s;
    for (int y = 0; y < c.height; y++) {
        for (int x = 0; x < c.width; x++) s += c.rows[y][x] == 0xFFFFFFFFu ? '.' : '#';
        s += '\n';
    }
    return s;
}

}  // namespace

TEST(drawline, plotsTheBresenhamPointsInOrder) {
    // Where a line passes exactly between two pixels it stays on the side of its start. From (0,
    // 0) to (4, 1) the middle point is (2, 0), and from (4, 1) back it is (2, 1), so the end
    // points cannot be swapped freely.
    struct line {
        int x0, y0, x1, y1;
        points expected;
    } cases[] = {
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},  // the middle differs
        {5, 0, 2, 0, {{5, 0}, {4, 0}, {3, 0}, {2, 0}}},
        {7, 7, 7, 7, {{7, 7}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},  // y-major
    };
    for (const line& l : cases) {
        EXPECT_EQ(lineorder(l.x0, l.y0, l.x1, l.y1), l.expected)
            << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1;
        mybitmap c(10, 10);
        c.drawline(l.x0, l.y0, l.x1, l.y1);
        // The order was checked above; the set serves to test all 100 pixels, so a stray pixel
        // fails as well as a missing one.
        std::set<std::pair<int, int>> want(l.expected.begin(), l.expected.end());
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++)
                EXPECT_EQ(c.rows[y][x] == 0xFF000000u, want.count({x, y}) == 1) << x << "," << y;
    }
}

TEST(drawline, clippedWalkMatchesTheFullWalkOnRandomLines) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-60, 60);
    for (int n = 0; n < 4000; n++) {
        int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        // Halving puts the corner of the 23 by 17 box between -30 and 30, so lines may cross it,
        // end inside it or miss it.
        int bx = coord(rng) / 2, by = coord(rng) / 2;
        points full, clipped;
        // The reference visits the whole line and keeps what falls in the half-open box. Comparing
        // vectors also requires the clipped walk to give its points in the same order.
        linewalk::walkall(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
            if (x >= bx && x < bx + 23 && y >= by && y < by + 17) full.push_back({int(x), int(y)});
        });
        linewalk::walk(x0, y0, x1, y1, bx, bx + 23, by, by + 17, [&](int64_t x, int64_t y) {
            clipped.push_back({int(x), int(y)});
        });
        ASSERT_EQ(clipped, full) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

TEST(drawline, farEndPointsAreCheapAndExact) {
    // Lines whose ends lie near +-2e9, through the point (cx, cy) on the
    // canvas, K steps of (p, q) long, the major one of p and q even. Such a
    // walk repeats itself every step of (p, q): its minor steps before
    // major step i are ceil((i |q| - |major| / 2) / |major|) (see
    // linewalk.h), which grows by |q| every |major| steps, so the far line's
    // points are the points of a short line of the same steps, moved by
    // whole steps. Near the canvas they are those of the walk of the line
    // from (cx, cy) - M (p, q) to (cx, cy) + M (p, q), walked in full.
    struct far {
        int64_t cx, cy, p, q;
    } cases[] = {
        {120, 100, 8, 3}, {120, 100, -8, -3}, {10, 250, 1000, -1},
        {50, 7, 3, 40},   {399, 0, -3, -40},  {200, 150, 2, 2},
        {0, 299, 2, 0},   {77, 5, 0, -2},     {390, 290, -6, 5},
    };
    constexpr int32_t w = 400, h = 300, r = 4;
    for (const far& f : cases) {
        int64_t major = std::max(std::abs(f.p), std::abs(f.q));
        int64_t k = (int64_t(2000000000) / major) & ~int64_t(1);
        int64_t x0 = f.cx - k / 2 * f.p, y0 = f.cy - k / 2 * f.q;
        int64_t x1 = x0 + k * f.p, y1 = y0 + k * f.q;
        ASSERT_TRUE(std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}) <=
                    INT32_MAX);
        std::string what = std::to_string(x0) + "," + std::to_string(y0) + " to " +
                           std::to_string(x1) + "," + std::to_string(y1);
        // Cheap: only the points near the canvas are visited.
        int64_t visited = 0;
        linewalk::walk(x0, y0, x1, y1, -r, w + r, -r, h + r, [&](int64_t, int64_t) { visited++; });
        EXPECT_LE(visited, w + h + 4 * r) << what;
        // Exact: the same pixels as the short line's walk, thin and stamped.
        int64_t m = 1000 / major + 1;
        brush stamp = brushstamp(r);
        mybitmap thin(w, h), thick(w, h), wantthin(w, h), wantthick(w, h);
        thin.drawline(int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1));
        thick.thickness = 2 * r;
        thick.drawthickline(int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1));
        int64_t near = 0;
        linewalk::walkall(f.cx - m * f.p, f.cy - m * f.q, f.cx + m * f.p, f.cy + m * f.q,
                          [&](int64_t x, int64_t y) {
                              if (x >= 0 && x < w && y >= 0 && y < h) near++;
                              wantthin.plot(int32_t(x), int32_t(y), colourblack);
                              for (const brushoffset* o = stamp.get(); o->dx >= 0; o++)
                                  wantthick.plot(int32_t(x - r + o->dx), int32_t(y - r + o->dy),
                                                 colourblack);
                          });
        EXPECT_GT(near, 0) << what;
        EXPECT_TRUE(thin.rows[f.cy][f.cx] == colourblack) << what;
        EXPECT_EQ(picture(thin), picture(wantthin)) << what;
        EXPECT_EQ(picture(thick), picture(wantthick)) << what;
    }
}

TEST(drawline, longLinesAgreeWithTheFullWalkWhereTheyCrossTheBox) {
    // Lines some millions of pixels long, walked in full once as reference.
    struct far {
        // The first line rises 2000001 over 6000000 steps, not quite a third. The error term on
        // entering the box therefore depends on the millions of steps skipped, and a small slip in
        // the jump would move points.
        int64_t x0, y0, x1, y1;
    } cases[] = {
        {-3000000, -1000000, 3000000, 1000001},
        {2500000, 150, -2500000, 140},
        {100, -4000000, 120, 4000000},
        {-1234567, 7654321, 2345678, -7654321},
    };
    for (const far& f : cases) {
        points full, clipped;
        linewalk::walkall(f.x0, f.y0, f.x1, f.y1, [&](int64_t x, int64_t y) {
            if (x >= 0 && x < 400 && y >= 0 && y < 300) full.push_back({int(x), int(y)});
        });
        linewalk::walk(f.x0, f.y0, f.x1, f.y1, 0, 400, 0, 300, [&](int64_t x, int64_t y) {
            clipped.push_back({int(x), int(y)});
        });
        EXPECT_EQ(clipped, full);
    }
}

TEST(disk, paintsRowsBelowTheCentreOneFurtherThanAbove) {
    mybitmap c(16, 14);
    // Radius 2 paints rows 9 to 12: one row above the centre and two below, five pixels wide
    // except for the single pixel (10, 12).
    c.disk(10, 10, 2);
    EXPECT_EQ(picture(c),
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "........#####...\n"
              "........#####...\n"
              "........#####...\n"
              "..........#.....\n"
              "................\n");
    mybitmap d(4, 4);
    d.disk(2, 2, 0);
    d.disk(2, 2, -3);
    // The square of this radius is 4e18, which fits in 64 bits but not in 32.
    d.disk(2, 2, 2000000000);  // huge: bounded by the canvas
    EXPECT_EQ(picture(d), "####\n####\n####\n####\n");
}

TEST(brushstamp, givesTheTellingStamps) {
    brush one = brushstamp(1);
    std::vector<std::pair<int, int>> got;
    // Offsets count from the corner of the stamp and its centre is (r, r), here (1, 1). That
    // leaves negative dx free to mark the end.
    for (const brushoffset* o = one.get(); o->dx >= 0; o++) got.push_back({o->dx, o->dy});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 2}, {2, 1}}));

    auto count = [](const brush& b) {
        int n = 0;
        while (b[n].dx >= 0) n++;
        return n;
    };
    // Radius 2 is still a full disk: three rows of five and one pixel, 16.
    EXPECT_EQ(count(brushstamp(2)), 16);
    brush five = brushstamp(5);
    // From radius 5 the middle is hollow: a disk of 88 pixels less the inner disk of 16 leaves 72.
    EXPECT_EQ(count(five), 72);
    // The ring's gap: the inner disk's single bottom pixel (5, 7).
    std::set<std::pair<int, int>> ring;
    for (const brushoffset* o = five.get(); o->dx >= 0; o++) ring.insert({o->dx, o->dy});
    EXPECT_FALSE(ring.count({5, 7}));
    EXPECT_TRUE(ring.count({4, 7}));
    EXPECT_TRUE(ring.count({5, 10}));
    // The stamp is centred on (5, 5) and reaches five rows down but four up, so row 0 stays empty.
    EXPECT_FALSE(ring.count({5, 0}));
    // Column by column, dy ascending.
    for (int i = 1; five[i].dx >= 0; i++)
        EXPECT_TRUE(five[i - 1].dx < five[i].dx ||
                    (five[i - 1].dx == five[i].dx && five[i - 1].dy < five[i].dy));
}

TEST(brushstamp, cachesTheLastRadiusAndRejectsBadRadii) {
    brush a = brushstamp(3);
    brush b = brushstamp(3);
    EXPECT_EQ(a.get(), b.get());
    // Only the last radius is kept: 3 again after 4 is built anew (while
    // the first stamp is still held, so at another address).
    brush c = brushstamp(4);
    brush d = brushstamp(3);
    EXPECT_NE(c.get(), a.get());
    EXPECT_NE(d.get(), a.get());
    EXPECT_EQ(brushstamp(3).get(), d.get());
    auto message = [](int r) {
        try {
            brushstamp(r);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(0), "半径过小");
    EXPECT_EQ(message(-7), "半径过小");
    EXPECT_EQ(message(20001), "半径过大");
    EXPECT_EQ(message(20000), "");
}

TEST(brushstamp, twoThreadsAskingForDifferentRadiiGetTheirOwnStamps) {
    brush ref3 = brushstamp(3), ref7 = brushstamp(7);
    std::vector<brushoffset> want3, want7;
    // The expected offsets are copied before the threads start, so they do not depend on the
    // cache.
    for (const brushoffset* o = ref3.get(); o->dx >= 0; o++) want3.push_back(*o);
    for (const brushoffset* o = ref7.get(); o->dx >= 0; o++) want7.push_back(*o);
    std::atomic<int> bad{0};
    auto worker = [&](int r, const std::vector<brushoffset>& want) {
        for (int i = 0; i < 3000; i++) {
            // The other thread keeps replacing the cached stamp, so s must keep its own alive and
            // unchanged while it is read.
            brush s = brushstamp(r);
            size_t n = 0;
            for (const brushoffset* o = s.get(); o->dx >= 0; o++, n++)
                if (n >= want.size() || o->dx != want[n].dx || o->dy != want[n].dy) bad++;
            // Catches a stamp that ends too early, which the loop above would not notice.
            if (n != want.size()) bad++;
        }
    };
    // std::thread copies its arguments, so cref passes the lists by reference; they outlive the
    // threads because of the joins below.
    std::thread t1(worker, 3, std::cref(want3)), t2(worker, 7, std::cref(want7));
    t1.join();
    t2.join();
    EXPECT_EQ(bad, 0);
}

TEST(drawthickline, stampsTheBrushOfHalfTheThickness) {
    // thickness 0..3: the radius-1 brush; a point stamps a plus-like shape.
    for (int t : {0, 1, 2, 3}) {
        // Half of 0 or 1 is 0, which is no valid radius, so these thicknesses use radius 1 like 2
        // and 3.
        mybitmap c(5, 5);
        c.thickness = t;
        c.drawthickline(2, 2, 2, 2);
        EXPECT_EQ(picture(c),
                  ".....\n"
                  ".....\n"
                  ".###.\n"
                  "..#..\n"
                  ".....\n")
            << t;
    }
    mybitmap c(13, 13);
    c.thickness = 10;  // radius 5: the ring
    // Around (6, 6) the ring covers columns 1 to 11 and rows 2 to 11, so the canvas cuts nothing
    // off and all 72 pixels count.
    c.drawthickline(6, 6, 6, 6);
    int n = 0;
    for (int i = 0; i < 13 * 13; i++) n += c.pixels[i] != 0xFFFFFFFFu;
    EXPECT_EQ(n, 72);
}
