// The brush style: coverage against a reference rasterisation of the brush
// outlines, the blend into the canvas, the cache of masks, and the further
// GBK hanzi drawn in every style.
#include "font/brushdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "canvas/mybitmap.h"
#include "font/brush.h"
#include "font/extrafont.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "fonttesting.h"
#include "polygontesting.h"
#include "testprogram.h"

namespace {

uint16_t codeof(const char* utf8) {
    return charcode(utf8togbk(utf8, badbytes::drop).c_str());
}

// The two bytes of a code as GBK text.
std::string textof(uint16_t code) {
    return std::string{char(code & 0xFF), char(code >> 8)};
}

// The flattened outlines, in pixels of a cell of size s.
std::vector<polygon> flatten(const std::vector<brushstroke>& strokes, double s) {
    std::vector<polygon> out;
    double k = s / brushgrid;
    for (const brushstroke& st : strokes) {
        polygon p;
        forbrushsegments(
            st.outline,
            [&](brushpoint a, brushpoint) {
                p.push_back({a.x * k, a.y * k});
            },
            [&](brushpoint a, brushpoint c, brushpoint b) {
                for (int i = 0; i < 32; i++) {
                    double t = i / 32.0, u = 1 - t;
                    p.push_back({(u * u * a.x + 2 * u * t * c.x + t * t * b.x) * k,
                                 (u * u * a.y + 2 * u * t * c.y + t * t * b.y) * k});
                }
            });
        out.push_back(p);
    }
    return out;
}

// A mask of the given coverage, its runs found.
coveragemask made(int32_t left, int32_t top, int32_t width, int32_t height,
                  std::vector<uint8_t> cover) {
    coveragemask m{left, top, width, height, std::move(cover), {}};
    m.findrows();
    return m;
}

}  // namespace

TEST(brushdraw, coverageFollowsTheSourceOutlines) {
    struct probe {
        const char* hanzi;
        int32_t size;
    };
    const probe table[] = {{"永", 48}, {"国", 64}, {"鬱", 40}, {"個", 56}, {"数", 80}};
    for (const probe& c : table) {
        uint16_t code = codeof(c.hanzi);
        std::vector<brushstroke> strokes;
        ASSERT_TRUE(brushglyph(code, strokes)) << c.hanzi;
        std::vector<polygon> shape = flatten(strokes, c.size);
        coveragemask m;
        brushmask(builtinfont(), code, c.size, c.size, m);
        ASSERT_FALSE(m.cover.empty()) << c.hanzi;
        // Every pixel of the cell and a margin around it.
        double difference = 0, ink = 0, worst = 0;
        for (int32_t y = -4; y < c.size + 4; y++)
            for (int32_t x = -4; x < c.size + 4; x++) {
                int32_t k = x - m.left, r = y - m.top;
                double got = k >= 0 && r >= 0 && k < m.width && r < m.height
                                 ? m.cover[size_t(r) * size_t(m.width) + size_t(k)] / 255.0
                                 : 0;
                double want = reference(shape, x, y, 8);
                difference += std::fabs(got - want);
                worst = std::max(worst, std::fabs(got - want));
                ink += want;
            }
        EXPECT_GT(ink, c.size * c.size * 0.05) << c.hanzi;
        // The renderer adds up the areas of overlapping strokes inside a
        // pixel, which the union does not: a little more ink where strokes
        // cross, and a single pixel now and then a quarter off.
        EXPECT_LT(difference / ink, 0.04) << c.hanzi << " at " << c.size;
        EXPECT_LT(worst, 0.35) << c.hanzi << " at " << c.size;
    }
}

TEST(brushdraw, blendsCoverageByTheCanvasColourRule) {
    mybitmap c(10, 4);
    surface on{&c};
    viewport port(&on, 2, 1, 9, 3);
    coveragemask m = made(0, 0, 4, 2, {255, 128, 1, 0, 64, 0, 0, 255});
    // An opaque pen: full coverage sets the pen, partial coverage blends and
    // marks the pixel.
    uint64_t generation = c.generation;
    blendmask(c, port, m, 1, 1, colourblack);
    EXPECT_EQ(on.written.top, 2);
    EXPECT_EQ(on.written.bottom, 3);
    EXPECT_EQ(c.generation, generation);
    // Rows of the mask without coverage are not written.
    on.written.forget();
    blendmask(c, port, made(0, -2, 2, 4, {0, 0, 0, 9, 0, 0, 0, 0}), 0, 0, colourblack);
    EXPECT_EQ(on.written.top, 0);
    EXPECT_EQ(on.written.bottom, 0);
    EXPECT_EQ(c.rows[2][3], colourblack);
    EXPECT_EQ(c.rows[2][4], mybitmap::blend(colourwhite, colourblack, 128));
    EXPECT_EQ(c.rows[2][4] >> 24, blendmarker);
    EXPECT_EQ(c.rows[2][5], mybitmap::blend(colourwhite, colourblack, 1));
    EXPECT_EQ(c.rows[2][6], colourwhite);
    EXPECT_EQ(c.rows[3][3], mybitmap::blend(colourwhite, colourblack, 64));
    EXPECT_EQ(c.rows[3][6], colourblack);
    // A blended pixel takes no second blend; an opaque full cover sets it.
    uint32_t was = c.rows[2][4];
    coveragemask again = made(0, 0, 2, 1, {200, 0});
    blendmask(c, port, again, 2, 1, colourred);
    EXPECT_EQ(c.rows[2][4], was);
    blendmask(c, port, made(0, 0, 1, 1, {255}), 2, 1, colourred);
    EXPECT_EQ(c.rows[2][4], colourred);
    // A translucent pen scales the coverage by its opacity.
    blendmask(c, port, made(0, 0, 1, 1, {255}), 6, 1, 0x80000000);
    EXPECT_EQ(c.rows[2][8], mybitmap::blend(colourwhite, colourblack, 128));
    // Off the canvas, partly and far: clipped, never out of the buffer.
    mybitmap d(5, 5);
    coveragemask big = made(-3, -3, 12, 12, std::vector<uint8_t>(144, 255));
    blendmask(d, viewport(nullptr, 0, 0, 4, 4), big, 1, 1, colourblack);
    for (int32_t y = 0; y < 5; y++)
        for (int32_t x = 0; x < 5; x++) EXPECT_EQ(d.rows[y][x], colourblack);
    blendmask(d, viewport(nullptr, 0, 0, 4, 4), big, INT64_MAX / 4, -INT64_MAX / 4, colourred);
    blendmask(d, viewport(nullptr, 0, 0, 4, 4), big, -100, 2, colourred);
    EXPECT_EQ(d.rows[2][2], colourblack);
}

TEST(brushdraw, charactersWithoutBrushOutlinesAreAntialiasedPenLines) {
    struct probe {
        const char* text;
        int32_t width, height;
    };
    const probe table[] = {{"A", 40, 40}, {"g", 60, 30}, {"%", 100, 0}, {"，", 50, 50}};
    for (const probe& p : table) {
        std::string gbk = utf8togbk(p.text, badbytes::drop);
        ASSERT_FALSE(hasbrush(charcode(gbk.c_str()))) << p.text;
        coveragemask m;
        brushmask(builtinfont(), charcode(gbk.c_str()), p.width, p.height, m);
        int32_t full = 0, partial = 0;
        for (uint8_t v : m.cover) {
            full += v == 255;
            partial += v != 0 && v != 255;
        }
        EXPECT_GT(full, 0) << p.text;
        EXPECT_GT(partial, 0) << p.text;
        // Inside the cell, less the pen's reach.
        int32_t h = p.height ? p.height : p.width;
        EXPECT_GE(m.left, -h / 10) << p.text;
        EXPECT_LE(m.left + m.width, p.width + h / 10) << p.text;
    }
    // No glyph, and cells outside the accepted sizes: nothing.
    coveragemask m;
    brushmask(builtinfont(), 0x00FF, 50, 50, m);
    EXPECT_TRUE(m.cover.empty());
    brushmask(builtinfont(), codeof("永"), 1, 50, m);
    EXPECT_TRUE(m.cover.empty());
    brushmask(builtinfont(), codeof("永"), 50, 6000, m);
    EXPECT_TRUE(m.cover.empty());
}

TEST(brushdraw, cachedMasksGiveTheStraightPictureAnywhere) {
    settings set;
    set.fontnumber = brushstyle;
    brushcache masks;
    mybitmap a(400, 160), b(400, 160);
    surface cached{&a, &set, nullptr, nullptr, nullptr, true, &masks};
    surface straight{&b, &set};
    std::string text = utf8togbk("永永和A,個數x永", badbytes::drop);
    struct place {
        int32_t left, top, x, y, size;
    };
    const place table[] = {{0, 0, 0, 0, 60},
                           {3, 7, -20, -9, 60},
                           {50, 20, 1, 2, 37},
                           {0, 90, 5, 0, 80},
                           {380, 150, 0, 0, 60}};
    for (const place& p : table) {
        viewport on(&cached, p.left, p.top, 399, 159), off(&straight, p.left, p.top, 399, 159);
        on.portstring(p.x, p.y, text.c_str(), p.size, 0);
        off.portstring(p.x, p.y, text.c_str(), p.size, 0);
        ASSERT_TRUE(samepicture(a, b)) << p.left << "," << p.top;
    }
    // One mask per character and size: 永 永 和 A , 個 數 x 永 at three sizes
    // and the same at 60 again.
    EXPECT_EQ(masks.size(), size_t(7 * 3));
    EXPECT_GT(masks.bytes(), size_t(0));
    masks.clear();
    EXPECT_EQ(masks.size(), size_t(0));
    EXPECT_FALSE(blank(a));
}

TEST(brushdraw, furtherHanziDrawInEveryStyle) {
    const currentfont& extra = extrafont();
    const currentfont& built = builtinfont();
    ASSERT_EQ(extra.glyphcount, 2768);
    settings set;
    mybitmap c(24, 24);
    surface on{&c, &set};
    viewport port(&on, 0, 0, 23, 23);
    // GBK F8A0 .. F8A2: empty glyphs in the built-in font.
    const uint16_t empties[] = {0xA0F8, 0xA1F8, 0xA2F8};
    std::vector<std::string> missing;
    for (int32_t i = 0; i < extra.glyphcount; i++) {
        uint16_t code = extra.codes[i];
        // The further table takes over no glyph the built-in font draws.
        int32_t g = built.findglyph(code);
        if (g != noglyph) {
            int32_t segments = 0;
            built.walkglyph(g, [&](fontpoint, fontpoint, int32_t) { segments++; });
            EXPECT_EQ(segments, 0) << std::hex << code;
            EXPECT_NE(std::find(std::begin(empties), std::end(empties), code), std::end(empties))
                << std::hex << code;
        }
        std::string text = textof(code);
        for (int32_t style = 0; style <= brushstyle; style++) {
            set.fontnumber = style;
            c.clearwhite();
            if (style == 0)
                port.portchar(0, 0, text.c_str(), 24, 24);
            else
                port.portsmoothchar(0, 0, text.c_str(), 24, 24);
            if (blank(c))
                missing.push_back(std::to_string(code) + " style " + std::to_string(style));
        }
    }
    for (uint16_t code : empties) {
        int32_t g = noglyph;
        const currentfont& from = glyphfont(built, code, g);
        EXPECT_EQ(&from, extra.findglyph(code) != noglyph ? &extra : &built) << std::hex << code;
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
    // Their rows count as written through the surface, as the built-in
    // font's do.
    for (int32_t style = 0; style <= brushstyle; style++) {
        set.fontnumber = style;
        on.written.forget();
        port.portchar(0, 0, textof(extra.codes[0]).c_str(), 24, 24);
        EXPECT_FALSE(on.written.none()) << style;
    }
}

TEST(brushdraw, blendIsPlotOfThePenAtTheCoverage) {
    // Random coverage (runs of 0 and 255 among the grey) over a random
    // picture with blended pixels in it, by pens opaque and translucent:
    // every pixel as mybitmap::put leaves it for the pen at opacity
    // coverage * pen opacity / 255, coverage 0 untouched.
    std::mt19937 random(7);
    for (uint32_t colour : {colourblack, colourred, 0xFF123456u, 0x80204060u}) {
        mybitmap c(37, 9), want(37, 9);
        for (int32_t y = 0; y < 9; y++)
            for (int32_t x = 0; x < 37; x++) {
                uint32_t v = random();
                v = (v & 0xFFFFFF) | (random() % 4 == 0 ? blendmarker << 24 : 0xFF000000u);
                c.rows[y][x] = want.rows[y][x] = v;
            }
        std::vector<uint8_t> cover(35 * 7);
        for (uint8_t& v : cover) {
            uint32_t r = random() % 8;
            v = r < 2 ? 0 : r < 5 ? 255 : uint8_t(random());
        }
        coveragemask m = made(0, 0, 35, 7, cover);
        blendmask(c, viewport(nullptr, 1, 1, 36, 8), m, 0, 0, colour);
        for (int32_t y = 0; y < 7; y++)
            for (int32_t x = 0; x < 35; x++) {
                uint32_t a = (cover[size_t(y * 35 + x)] * (colour >> 24) + 127) / 255;
                if (a) want.put(x + 1, y + 1, (a << 24) | (colour & 0xFFFFFF));
            }
        EXPECT_EQ(firstdifference(c, want), "") << std::hex << colour;
    }
}
