// The fast drawing paths against the straightforward ones on the same
// input: span plotting against plot, the whole-line walk against the
// bounded one, the horizontal line and the three-pixel dash against their
// pixel-by-pixel definitions, and cached characters (recorded, then
// replayed) against characters drawn with the cache off.
#include "font/charcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"
#include "editor/editview.h"
#include "font/font.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "fonttesting.h"
#include "testprogram.h"

namespace {

// A busy picture: random colours, a quarter of them marked as blended.
void scribble(mybitmap& c, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++) {
            uint32_t v = rng();
            c.rows[y][x] = (rng() % 4 == 0 ? blendmarker << 24 : 0xFF000000) | (v & 0xFFFFFF);
        }
}

const uint32_t pens[] = {colourblack, 0xFF123456, colourwhite, 0x640000FF,
                         0x6400FF00,  0x01ABCDEF, 0xFEFFFFFF};

TEST(fastpaths, plotspanPlotsWhatPlotDoesPixelByPixel) {
    std::mt19937 rng(7);
    for (uint32_t pen : pens) {
        mybitmap fast(37, 5), slow(37, 5);
        scribble(fast, pen);
        scribble(slow, pen);
        for (int k = 0; k < 40; k++) {
            int32_t y = int32_t(rng() % 9) - 2;
            int32_t x0 = int32_t(rng() % 60) - 12, x1 = x0 + int32_t(rng() % 50) - 5;
            fast.plotspan(y, x0, x1, pen);
            for (int32_t x = x0; x <= x1; x++) slow.plot(x, y, pen);
        }
        EXPECT_EQ(firstdifference(fast, slow), "") << std::hex << pen;
    }
}

TEST(fastpaths, walkWithBothEndsInsideVisitsTheBoundedWalksPoints) {
    std::mt19937 rng(11);
    for (int k = 0; k < 2000; k++) {
        int64_t x0 = rng() % 40, y0 = rng() % 40, x1 = rng() % 40, y1 = rng() % 40;
        std::vector<int64_t> whole, bounded;
        linewalk::walk(x0, y0, x1, y1, 0, 40, 0, 40, [&](int64_t x, int64_t y) {
            whole.push_back(x);
            whole.push_back(y);
        });
        // A box one wider than the line forces the searched walk.
        linewalk::walkall(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
            bounded.push_back(x);
            bounded.push_back(y);
        });
        ASSERT_EQ(whole, bounded) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

// The table of short walks holds, for every line it covers, the walk's
// points in order, then its last end repeated.
TEST(fastpaths, shortWalkTableHoldsTheWalksPoints) {
    for (int32_t dy = 1 - shortwalkreach; dy < shortwalkreach; dy++)
        for (int32_t dx = 1 - shortwalkreach; dx < shortwalkreach; dx++) {
            std::vector<int32_t> want, got;
            linewalk::walkall(0, 0, dx, dy, [&](int64_t x, int64_t y) {
                want.push_back(int32_t(x));
                want.push_back(int32_t(y));
            });
            while (want.size() < 2 * size_t(shortwalkreach)) {
                want.push_back(dx);
                want.push_back(dy);
            }
            const shortwalkpoints& p =
                shortwalk[size_t(dy + shortwalkreach - 1)][size_t(dx + shortwalkreach - 1)];
            for (int32_t i = 0; i < shortwalkreach; i++) {
                got.push_back(p.x[i]);
                got.push_back(p.y[i]);
            }
            ASSERT_EQ(got, want) << dx << "," << dy;
        }
}

// The recorder's line walk (short lines without a loop, rows as one span,
// lines of one minor step as two runs, the minor step without a branch) records the points of the
// walk, each widened to r pixels on either side, for every line between points of a small grid,
// both ways, and a few long ones.
TEST(fastpaths, recordedLinesAreTheWalksPointsWidened) {
    struct line {
        int32_t x0, y0, x1, y1;
    };
    std::vector<line> lines;
    for (int32_t a = 0; a < 7 * 7; a++)
        for (int32_t b = 0; b < 7 * 7; b++) lines.push_back({a % 7, a / 7, b % 7, b / 7});
    lines.push_back({0, 3, 40, 3});
    lines.push_back({40, 0, 0, 19});
    lines.push_back({3, 19, 9, 0});
    lines.push_back({40, 19, 1, 1});
    // One minor step, both ways, in both axes.
    lines.push_back({0, 5, 40, 6});
    lines.push_back({41, 2, 0, 1});
    lines.push_back({3, 0, 4, 19});
    lines.push_back({9, 18, 8, 0});
    for (int32_t r : {0, 1, 2})
        for (const line& l : lines) {
            pixelrecorder rec;
            ASSERT_TRUE(rec.start(46, 20));
            rec.addline(l.x0 + 2, l.y0, l.x1 + 2, l.y1, r);
            std::vector<uint8_t> want(46 * 20, 0);
            linewalk::walkall(l.x0 + 2, l.y0, l.x1 + 2, l.y1, [&](int64_t x, int64_t y) {
                for (int64_t d = -r; d <= r; d++) want[size_t(y * 46 + x + d)] = 1;
            });
            std::vector<pixelspan> spans = rec.finish();
            std::vector<uint8_t> got(46 * 20, 0);
            for (const pixelspan& p : spans)
                for (int32_t x = p.x0; x <= p.x1; x++) got[size_t(p.y * 46 + x)] = 1;
            ASSERT_EQ(got, want) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1 << " r "
                                 << r;
            // finish left the mask clear for the next character.
            for (int32_t k = 0; k < 46 * 20; k++)
                ASSERT_EQ(rec.mask[size_t(k)], maskbyte::clear) << k;
        }
}

// Long lines of every slope take the walk's points from a reciprocal rather
// than the error term's recurrence, up to its longest line; the points are
// still the walk's, below that length and beyond it. Fixed seed.
TEST(fastpaths, longRecordedLinesAreTheWalksPoints) {
    constexpr int32_t w = walkreciprocals + 80, h = 400;
    pixelrecorder rec;
    ASSERT_TRUE(rec.start(w, h));
    uint32_t seed = 7;
    auto next = [&](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(n));
    };
    for (int32_t i = 0; i < 400; i++) {
        // Every fourth line as long as the area allows, every fourth steep.
        int32_t x0 = 2 + next(w - 4), y0 = next(h), x1 = 2 + next(w - 4), y1 = next(h);
        if (i % 4 == 0) x0 = 2, x1 = w - 3;
        if (i % 4 == 2) x1 = std::clamp(x0 + next(h) - h / 2, 2, w - 3);
        if (i % 2 == 1) std::swap(x0, x1);
        int32_t r = i % 3 == 0 ? 0 : 1;
        rec.addline(x0, y0, x1, y1, r);
        std::vector<int32_t> want, got;
        linewalk::walkall(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
            for (int64_t d = -r; d <= r; d++) want.push_back(int32_t(y * w + x + d));
        });
        for (const pixelspan& p : rec.finish())
            for (int32_t x = p.x0; x <= p.x1; x++) got.push_back(p.y * w + x);
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        ASSERT_EQ(got, want) << x0 << "," << y0 << " to " << x1 << "," << y1 << " r " << r;
    }
}

// The program canvas for one test.
struct viewportpaths : ::testing::Test {
    mybitmap fast{90, 60};
    mybitmap slow{90, 60};
    settings set;
    surface on{nullptr, &set};
    testcache cache{on};
    std::atomic<int32_t>& fontnumber = set.fontnumber;
    std::atomic<double>& strokewidth = set.strokewidth;
};

TEST_F(viewportpaths, rowsAndDashesPlotTheirPixelByPixelDefinitions) {
    struct line {
        int64_t x0, y0, x1, y1;
    };
    const line lines[] = {{-20, 3, 200, 3},
                          {50, 0, 10, 0},
                          {5, -1, 5, -1},
                          {0, 59, 89, 59},
                          {-5, 7, 40, 30},
                          {88, 1, 92, 50},
                          {3, 3, 3, 3},
                          {-1000000000000, 9, 1000000000000, 9},
                          {70, -2, -10, 62},
                          // Rows just off the canvas: above it, and ending one pixel left of
                          // it, so that only the last dash's right pixel shows.
                          {10, -4, 30, -4},
                          {-9, 20, -5, 20},
                          {-9, 21, -6, 21},
                          {76, 22, 90, 22}};
    for (uint32_t pen : pens) {
        scribble(fast, pen);
        scribble(slow, pen);
        viewport port(&on, 4, 2, 80, 50);
        on.canvas = &fast;
        fast.pencolour = pen;
        fast.thickness = 0;
        for (const line& l : lines) {
            port.portlinefar(l.x0, l.y0, l.x1, l.y1);
            port.portthicklinefar(l.x0, l.y0 + 1, l.x1, l.y1 + 1);
        }
        // By definition: every point of the walk plotted, and a three-pixel
        // row at every point of a thick line.
        for (const line& l : lines) {
            int64_t x0 = std::clamp<int64_t>(l.x0, -(int64_t(1) << 60), int64_t(1) << 60);
            int64_t x1 = std::clamp<int64_t>(l.x1, -(int64_t(1) << 60), int64_t(1) << 60);
            linewalk::walk(x0, l.y0, x1, l.y1, -4, 86, -2, 58, [&](int64_t x, int64_t y) {
                slow.plot(int32_t(x + 4), int32_t(y + 2), pen);
            });
            linewalk::walk(x0, l.y0 + 1, x1, l.y1 + 1, -5, 87, -3, 59, [&](int64_t x, int64_t y) {
                for (int64_t d = -1; d <= 1; d++)
                    slow.plot(int32_t(x + 4 + d), int32_t(y + 2), pen);
            });
        }
        EXPECT_EQ(firstdifference(fast, slow), "") << std::hex << pen;
    }
}

// Draws a character with the cache off into slow, and twice with it on
// into fast (the first draw records, the second replays), each over the
// same busy picture.
TEST_F(viewportpaths, cachedCharactersDrawTheSamePixelsAsUncachedOnes) {
    struct place {
        int32_t x, y, cell, height;
    };
    // Cells in the middle, partly off every edge, flattened, and far off.
    const place places[] = {{10, 5, 40, 40},   {10, 25, 40, 40},  {30, 5, 40, 40},
                            {-15, 10, 50, 50}, {60, -20, 50, 60}, {70, 30, 64, 64},
                            {3, 4, 13, 0},     {5, 5, 120, 100},  {200, 5, 40, 40}};
    const char* texts[] = {"\xd6\xd0", "\xd3\xc0", "A", "g", "!"};  // 中 永 A g !
    const double widths[] = {3, 8.5, 20};
    int32_t cases = 0;
    for (int32_t style = 0; style <= 4; style++)
        for (double w : widths)
            for (const place& p : places)
                for (const char* t : texts)
                    for (uint32_t pen : {colourblack, 0x640000FFu}) {
                        fontnumber = style;
                        strokewidth = w;
                        viewport port(&on, 7, 3, 80, 55);
                        auto draw = [&](mybitmap& c, bool cached, int32_t times) {
                            on.cachechars = cached;
                            scribble(c, uint32_t(cases));
                            on.canvas = &c;
                            c.pencolour = pen;
                            c.thickness = 0;
                            for (int32_t k = 0; k < times; k++) {
                                if (k == 1) scribble(c, uint32_t(cases));
                                if (style == 0)
                                    port.portchar(p.x, p.y, t, p.cell, p.height);
                                else
                                    port.portsmoothchar(p.x, p.y, t, p.cell, p.height);
                            }
                        };
                        draw(slow, false, 1);
                        draw(fast, true, 2);
                        ASSERT_EQ(firstdifference(fast, slow), "")
                            << "style " << style << " width " << w << " at " << p.x << "," << p.y
                            << " cell " << p.cell << " text " << t << " pen " << std::hex << pen;
                        cases++;
                    }
    EXPECT_GT(cache.entries(), 0);
}

// One entry serves a character wherever its cell lies: recorded once, it is
// replayed moved to many cells (on a viewport that is itself moved, near
// and past every edge of the canvas, where truncation toward zero and
// clipping decide) and must leave the pixels the straightforward drawing
// leaves there. Cells whose drawing reaches left of or above the
// viewport's origin go through position-keyed entries instead.
TEST_F(viewportpaths, movedCharactersDrawTheSamePixelsAtEveryPosition) {
    const char* texts[] = {"\xd3\xc0", "\xce\xd2", "W", "!", " "};  // 永 我 W ! and a space
    struct look {
        int32_t style;
        double width;
        int32_t cell, height;
    };
    const look looks[] = {{0, 0, 40, 40},  {0, 0, 33, 0},   {1, 3, 40, 40}, {2, 5.5, 37, 41},
                          {3, 8, 50, 50},  {4, 12, 44, 30}, {4, 1, 21, 21}, {1, 0.5, 26, 26},
                          {3, 20, 64, 64}, {2, 3, 40, -40}};
    // Viewports and cells, relative to them: the middle, every edge, and
    // cells left of and above the viewport's origin.
    const int32_t lefts[] = {0, 5, 13};
    const int32_t xs[] = {0, 1, 2, 7, 19, 40, 61, 75, -1, -3, -30};
    const int32_t ys[] = {0, 1, 3, 22, 35, 50, -2, -25};
    mybitmap moved(90, 60);
    for (const look& l : looks)
        for (const char* t : texts) {
            fontnumber = l.style;
            strokewidth = l.width;
            on.cachechars = true;
            cache.renew();
            for (int32_t left : lefts)
                for (int32_t x : xs)
                    for (int32_t y : ys) {
                        viewport port(&on, left, left / 2, 80, 55);
                        auto draw = [&](mybitmap& c, bool cached) {
                            on.cachechars = cached;
                            c.fill(colourwhite);
                            on.canvas = &c;
                            c.pencolour = 0x640000FF;
                            c.thickness = 0;
                            if (l.style == 0)
                                port.portchar(x, y, t, l.cell, l.height);
                            else
                                port.portsmoothchar(x, y, t, l.cell, l.height);
                        };
                        draw(slow, false);
                        draw(moved, true);
                        ASSERT_EQ(firstdifference(moved, slow), "")
                            << "style " << l.style << " width " << l.width << " cell " << l.cell
                            << "x" << l.height << " text " << t << " viewport at " << left
                            << " cell at " << x << "," << y;
                    }
            // Cells clear of the viewport's origin share one entry.
            cache.renew();
            on.cachechars = true;
            on.canvas = &moved;
            for (int32_t k : {30, 40, 50}) {
                viewport port(&on, k / 2, k / 3, 80, 55);
                if (l.style == 0)
                    port.portchar(k, k - 5, t, l.cell, l.height);
                else
                    port.portsmoothchar(k, k - 5, t, l.cell, l.height);
            }
            if (l.height >= 0) {
                EXPECT_EQ(cache.entries(), 1) << t;
            }
        }
}

// The outline's pixels move with its cell by whole pixels, also where the
// geometry's rounding would differ if it were built at the cell's place.
TEST_F(viewportpaths, outlinesMoveWithTheirCell) {
    on.cachechars = false;
    on.canvas = &fast;
    fast.thickness = 0;
    fast.pencolour = colourblack;
    for (int32_t style = 1; style <= 4; style++)
        for (double w : {2.94, 6.06, 11.7}) {
            fontnumber = style;
            strokewidth = w;
            viewport port(&on, 0, 0, 89, 59);
            fast.fill(colourwhite);
            port.portsmoothchar(3, 2, "\xd3\xc0", 37, 37);
            mybitmap at(90, 60);
            memcpy(at.pixels.get(), fast.pixels.get(), size_t(90) * 60 * 4);
            for (int32_t dx : {1, 7, 12, 29})
                for (int32_t dy : {0, 5, 19}) {
                    fast.fill(colourwhite);
                    port.portsmoothchar(3 + dx, 2 + dy, "\xd3\xc0", 37, 37);
                    for (int32_t y = 0; y + dy < 60; y++)
                        for (int32_t x = 0; x + dx < 90; x++)
                            ASSERT_EQ(fast.rows[y + dy][x + dx], at.rows[y][x])
                                << "style " << style << " width " << w << " moved " << dx << ","
                                << dy << " pixel " << x << "," << y;
                }
        }
}

TEST(charcache, fullCacheIsEmptiedNotOverrun) {
    charcache cache;
    std::vector<pixelspan> one(size_t(maxcachedspans / 2 + 1), pixelspan{0, 0, 0});
    charkey k{};
    cache.store(k, std::vector<pixelspan>(one));
    k.x = 1;
    uint64_t generation = cache.generation();
    cache.store(k, std::vector<pixelspan>(one));  // would pass the capacity
    EXPECT_EQ(cache.entries(), 1);
    EXPECT_EQ(cache.generation(), generation + 1);
    EXPECT_LE(cache.spans(), maxcachedspans);
    cache.store(k, std::vector<pixelspan>(size_t(maxcachedspans) + 1));  // never fits
    EXPECT_LE(cache.spans(), maxcachedspans);
    // Capacities of its own, clamped to the full ones.
    charcache small(3, 2), big(maxcachedspans * 2, maxcachedchars * 2);
    small.store(k, std::vector<pixelspan>(4));  // never fits
    EXPECT_EQ(small.entries(), 0);
    k.x = 2;
    small.store(k, std::vector<pixelspan>(1));
    k.x = 3;
    small.store(k, std::vector<pixelspan>(1));
    k.x = 4;
    small.store(k, std::vector<pixelspan>(1));  // a third entry empties it
    EXPECT_EQ(small.entries(), 1);
    big.store(k, std::vector<pixelspan>(size_t(maxcachedspans) + 1));
    EXPECT_EQ(big.entries(), 0);
}

// Only the built-in font is cached, judged by the font of the drawing's
// surface: another font's characters are drawn the straightforward way
// (the cache's keys name glyphs by stream position, which another font
// gives other glyphs), while a second font object over the built-in tables
// shares the cache.
TEST_F(viewportpaths, onlyTheBuiltinFontIsCached) {
    cache.renew();
    EXPECT_TRUE(charcacheusable(on));
    EXPECT_FALSE(charcacheusable(surface{nullptr, &set}));  // no cache
    const currentfont& b = builtinfont();
    const currentfont copy(b.codes, b.glyphcount, b.stream, b.streamlength);
    for (const currentfont* f : {&b, &copy, &fixturefont()}) {
        surface other{nullptr, nullptr, f, &*cache};
        EXPECT_EQ(charcacheusable(other), f != &fixturefont());
        other.cachechars = false;
        EXPECT_FALSE(charcacheusable(other));
    }
    fast.thickness = slow.thickness = 0;
    for (int32_t style : {0, 3}) {
        fontnumber = style;
        // The fixture font: nothing recorded, and the same pixels as with
        // the cache off.
        on.font = &fixturefont();
        fast.clearwhite();
        slow.clearwhite();
        on.canvas = &fast;
        viewport port(&on, 3, 4, 80, 50);
        for (int i = 0; i < 2; i++) {
            port.portchar(2, 2, "A", 40, 40);
            port.portsmoothchar(40, 2, "A", 40, 40);
        }
        EXPECT_EQ(cache.entries(), 0);
        on.cachechars = false;
        on.canvas = &slow;
        port.portchar(2, 2, "A", 40, 40);
        port.portsmoothchar(40, 2, "A", 40, 40);
        on.cachechars = true;
        EXPECT_EQ(firstdifference(fast, slow), "") << style;
        // The built-in tables through another object: recorded.
        on.font = &copy;
        on.canvas = &fast;
        port.portsmoothchar(40, 2, "A", 40, 40);
        EXPECT_GT(cache.entries(), 0) << style;
        cache.renew();
    }
}

// Every glyph of the built-in font, recorded for the cache and replayed,
// against the straightforward drawing: in every outlined style, at the
// editor's size and width and at smaller, larger and odd ones (there every
// few glyphs), with the cell where the recording is kept for any place and
// with it partly off the canvas's left and top edge, where the recording is
// made on the canvas and clipped there.
TEST(charcache, everyBuiltinGlyphRecordsTheStraightforwardPixels) {
    struct look {
        int32_t size;
        double width;
        int32_t every;  // every glyph, or every few
    };
    const look looks[] = {{50, 3, 1},    {23, 1.38, 13}, {37, 2.22, 11},
                          {97, 8.5, 17}, {200, 12, 41},  {300, 20.5, 97}};
    const currentfont& font = builtinfont();
    settings set;
    surface on{nullptr, &set};
    testcache cache{on};
    for (const look& l : looks) {
        int32_t side = 2 * l.size + 40;
        mybitmap straight(side, side), cached(side, side);
        set.strokewidth = l.width;
        for (int32_t style = 1; style <= 4; style++) {
            set.fontnumber = style;
            cache.renew();
            for (int32_t g = 0; g < font.glyphcount; g += l.every) {
                uint16_t code = font.codes[g];
                char text[3] = {char(code >> 8), char(code & 0xFF), 0};
                const char* t = code < 0x100 ? text + 1 : text;
                for (int32_t at : {l.size / 2, -l.size / 3}) {
                    if (at < 0 && (g / l.every) % 7 != 0) continue;
                    viewport port(&on, 0, 0, side - 1, side - 1);
                    auto draw = [&](mybitmap& c, bool cache) {
                        on.cachechars = cache;
                        on.canvas = &c;
                        c.fill(colourwhite);
                        c.pencolour = colourblack;
                        c.thickness = 0;
                        port.portsmoothchar(at, at + 3, t, l.size, l.size);
                    };
                    draw(straight, false);
                    draw(cached, true);
                    ASSERT_EQ(firstdifference(cached, straight), "")
                        << "code " << std::hex << code << std::dec << " style " << style << " size "
                        << l.size << " width " << l.width << " at " << at;
                }
            }
        }
    }
    cache.renew();
}

// A whole editor page: the redraw that replays the cache leaves the same
// picture as a draw with the cache off, in every style, with the cursor
// bar, the line-break marks and the scroll thumb (translucent pens) on it,
// and characters without a glyph blank or boxed (the boxes go through no
// cache).
TEST(charcache, editorPageRedrawsTheSameWithTheCache) {
    testprogram p(700, 500);
    editview& e = *p.window().editor;
    std::string text;
    for (int i = 0; i < 40; i++) text += "ab \xd6\xd0\xce\xc4 Quill\x81\x42\x81\x30\x84\x38\r\n";
    e.settext(text);
    p.window().set.charsize = 50;
    p.window().set.strokewidth = 3;
    for (int32_t k = 0; k < 2 * (brushstyle + 1); k++) {
        int32_t style = k % (brushstyle + 1);
        p.window().set.fontnumber = style;
        p.window().set.glyphlessboxes = k > brushstyle;
        e.relayout();
        e.locate(5);
        p.window().drawing.cachechars = false;
        e.draw();
        mybitmap straight(p.canvas().width, p.canvas().height);
        memcpy(straight.pixels.get(), p.canvas().pixels.get(),
               size_t(straight.width) * straight.height * 4);
        p.window().drawing.cachechars = true;
        e.draw();
        e.draw();
        EXPECT_EQ(firstdifference(p.canvas(), straight), "")
            << "style " << style << " boxes " << (k > brushstyle);
    }
}

}  // namespace
