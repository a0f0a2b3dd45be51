#include "font/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "canvas/mybitmap.h"
#include "font/font.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "fonttesting.h"

namespace {

using points = std::vector<outlinepoint>;

void expectpoints(const points& got, const points& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " entry " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " entry " << i;
    }
}

// Rows inked in one column.
std::vector<int32_t> inkedrows(const mybitmap& c, int32_t x) {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < c.height; y++)
        if (c.rows[y][x] != colourwhite) rows.push_back(y);
    return rows;
}

void put(std::vector<uint8_t>& s, int x, int y, bool strokeend, bool glyphend) {
    s.push_back(uint8_t(x << 1 | strokeend));
    s.push_back(uint8_t(y << 1 | glyphend));
}

struct outlines : ::testing::Test {
    mybitmap canvas{200, 140};
    settings set;
    surface on{&canvas, &set, &fixturefont()};
    std::atomic<int32_t>& fontnumber = set.fontnumber;
    std::atomic<double>& strokewidth = set.strokewidth;
    viewport port{&on, 0, 0, 0, 0};
    points built;  // the outline of the last strokeoutline
    void SetUp() override { canvas.thickness = 0; }
    strokeoutlineresult strokeoutline(int64_t x, int64_t y, int32_t cursor, int32_t width,
                                      int32_t height, double w) {
        return port.strokeoutline(x, y, cursor, width, height, w, true, &built);
    }
    const points& outline() const { return built; }
};

}  // namespace

TEST_F(outlines, outlineOfYiInTheFourEndStyles) {
    // 一 is (8,62)-(119,62); at 128 pixels and w = 20 side 1 lies on y = 72.
    const points cases[] = {
        {{8, 62},
         {119, 62},
         {119, 72},
         {82, 72},
         {45, 72},
         {8, 72},  // square
         {8, 52},
         {45, 52},
         {82, 52},
         {119, 52},
         {119, 62}},
        {{8, 62},
         {119, 62},
         {119, 62},
         {82, 72},
         {45, 72},
         {8, 62},  // pointed
         {8, 62},
         {45, 52},
         {82, 52},
         {119, 62},
         {119, 62}},
        {{8, 62},
         {119, 62},
         {119, 67},
         {100.5, 72},
         {26.5, 72},
         {8, 67},  // tapered
         {8, 57},
         {26.5, 52},
         {100.5, 52},
         {119, 57},
         {119, 62}},
        {{8, 62},
         {119, 62},
         {119, 76},
         {82, 72},
         {45, 72},
         {8, 76},  // flared
         {8, 48},
         {45, 52},
         {82, 52},
         {119, 48},
         {119, 62}},
    };
    for (int32_t style = 1; style <= 4; style++) {
        fontnumber = style;
        strokeoutlineresult r = strokeoutline(0, 0, fixturefont().findglyph(0xBBD2), 128, 128, 20);
        EXPECT_TRUE(r.drawn);
        EXPECT_EQ(r.n, 2);
        EXPECT_TRUE(r.endsglyph);
        EXPECT_EQ(r.next, 24);
        expectpoints(outline(), cases[style - 1], "style " + std::to_string(style));
    }
}

TEST_F(outlines, closedStrokeOfBangMitresItsEnds) {
    // The first stroke of !: a one-point stroke, then (30,81) (30,20) (33,20)
    // (33,81) (30,81). It runs upwards first, so side 1 is at x = 32; being
    // closed, its first corners become the mitres with the last segment and
    // no end style applies.
    const points first = {{30, 81},
                          {30, 20},
                          {32, 22},
                          {32, 20 + 61.0 / 3},
                          {32, 20 + 122.0 / 3},
                          {32, 79},
                          {28, 83},
                          {28, 20 + 122.0 / 3},
                          {28, 20 + 61.0 / 3},
                          {28, 18},
                          {30, 20}};
    for (int32_t style : {1, 2, 3, 4}) {
        fontnumber = style;
        strokeoutlineresult r = strokeoutline(0, 0, 1, 128, 128, 4);
        EXPECT_EQ(r.n, 5);
        EXPECT_FALSE(r.endsglyph);
        EXPECT_EQ(r.next, 7);
        points got = outline();
        ASSERT_EQ(got.size(), 41u);
        expectpoints(points(got.begin(), got.begin() + 11), first,
                     "style " + std::to_string(style));
        // The last segment, (33,81) to (30,81), ends on the mitres too.
        EXPECT_NEAR(got[32].x, 32, 1e-9);
        EXPECT_NEAR(got[32].y, 79, 1e-9);
        EXPECT_NEAR(got[39].x, 28, 1e-9);
        EXPECT_NEAR(got[39].y, 83, 1e-9);
    }
}

TEST_F(outlines, drawsTheOutlineAsOnePolyline) {
    // 一 at (1, 1), 32 pixels, pointed ends, w = 6: outlines at w = 6, 4, 2,
    // their points at truncate(v + 0.5), each line of three-pixel dashes.
    fontnumber = 2;
    strokewidth = 6;
    port.portsmoothchar(1, 1, "\xD2\xBB", 32, 32);
    EXPECT_EQ(canvasart(canvas, 0, 13, 36, 22),
              "....................................\n"
              "..........###############...........\n"
              ".......#####################........\n"
              "....###########################.....\n"
              "..###############################...\n"
              "....###########################.....\n"
              ".......#####################........\n"
              "..........###############...........\n"
              "....................................\n");
}

TEST_F(outlines, strokeWidthSetsTheNumberOfNestedOutlines) {
    // Column 60 of 一 at 128 pixels: the centre line on row 62 and, for each
    // outline of width w, rows truncate(62 ± w / 2 + 0.5).
    auto rows = [](int32_t a, int32_t b) {
        std::vector<int32_t> r;
        for (int32_t y = a; y <= b; y++) r.push_back(y);
        return r;
    };
    const std::tuple<double, std::vector<int32_t>> cases[] = {
        {20, rows(52, 72)},  // w = 20, 18, ..., 2
        {21, rows(52, 73)},  // 21, 19, ..., 1
        {3, rows(61, 64)},   // 3, 1
        {0.5, {62}},         // 0.5 only
    };
    for (const auto& [width, want] : cases) {
        canvas.clearwhite();
        strokewidth = width;
        port.portsmoothchar(0, 0, "\xD2\xBB", 128, 128);
        EXPECT_EQ(inkedrows(canvas, 60), want) << width;
    }
}

TEST_F(outlines, hugeAndInvalidWidthsFinish) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double width : {1e308, inf, -inf, std::nan(""), -5.0, 1e-300}) {
        canvas.clearwhite();
        strokewidth = width;
        port.portsmoothchar(0, 0, "\xD2\xBB", 128, 128);
        EXPECT_EQ(canvas.rows[62][60], colourblack) << width;  // the centre line
    }
}

TEST_F(outlines, heightZeroFlattensOntoRowY) {
    // 口's first stroke (28,111) (28,26) (99,26) (99,109) at height 0.
    strokeoutlineresult r = strokeoutline(5, 40, fixturefont().findglyph(0xDABF), 128, 0, 4);
    EXPECT_EQ(r.n, 4);
    points got = outline();
    ASSERT_EQ(got.size(), 31u);
    // Entry 0 and each segment's B, its first and last entry.
    for (size_t i = 0; i < got.size(); i += 10) EXPECT_EQ(got[i].y, 40) << i;
    for (size_t i = 1; i < got.size(); i += 10) EXPECT_EQ(got[i].y, 40) << i;
}

TEST_F(outlines, emptyGlyphsDrawNothingAndStopThere) {
    strokewidth = 20;
    port.portsmoothchar(10, 10, " ", 100, 100);  // glyph 0; ! follows in the stream
    port.portsmoothchar(10, 10, "\xA3\xA0", 100, 100);
    port.portsmoothchar(10, 10, "\x80", 100, 100);  // no glyph
    EXPECT_TRUE(blank(canvas));
    EXPECT_FALSE(strokeoutline(0, 0, 0, 100, 100, 20).drawn);
    EXPECT_FALSE(strokeoutline(0, 0, -1, 100, 100, 20).drawn);
    EXPECT_FALSE(strokeoutline(0, 0, 62, 100, 100, 20).drawn);  // past the stream
}

TEST_F(outlines, strokesThatDoNotFitAreCutNotOverrun) {
    struct scase {
        std::string what;
        std::vector<uint8_t> stream;
        int32_t n, next, size;
        bool endsglyph;
    };
    std::vector<scase> cases;
    {
        // Two one-point strokes in a row: only the first is skipped, and the
        // second starts a stroke that runs to the next stroke end.
        std::vector<uint8_t> s;
        put(s, 10, 10, true, false);
        put(s, 20, 10, true, false);
        put(s, 30, 10, false, false);
        put(s, 40, 10, true, true);
        cases.push_back({"two one-point strokes", s, 3, 4, 21, true});
    }
    {
        std::vector<uint8_t> s;
        for (int32_t i = 0; i < 149; i++) put(s, i % 128, i / 128, false, false);
        put(s, 1, 127, true, true);
        cases.push_back({"150 points", s, 150, 150, maxoutlinepoints - 9, true});
    }
    {
        std::vector<uint8_t> s;
        for (int32_t i = 0; i < 9000; i++) put(s, i % 128, 5, false, false);
        put(s, 0, 0, true, true);
        cases.push_back({"no stroke end within 8000 entries", s, 8001, 8001, 991, false});
    }
    {
        std::vector<uint8_t> s;
        for (int32_t i = 0; i < 50; i++) put(s, i, i, false, false);
        cases.push_back({"stream ends inside the stroke", s, 50, 50, 491, false});
    }
    const uint16_t codes[] = {0x0041};
    for (const scase& t : cases) {
        const currentfont font(codes, 1, t.stream.data(), int32_t(t.stream.size() / 2));
        on.font = &font;
        strokeoutlineresult r = strokeoutline(0, 0, 0, 128, 128, 4);
        EXPECT_TRUE(r.drawn) << t.what;
        EXPECT_EQ(r.n, t.n) << t.what;
        EXPECT_EQ(r.next, t.next) << t.what;
        EXPECT_EQ(r.endsglyph, t.endsglyph) << t.what;
        EXPECT_EQ(int32_t(built.size()), t.size) << t.what;
        strokewidth = 4;
        port.portsmoothchar(0, 0, "A", 128, 128);  // finishes
    }
    // The first case's stroke starts on the second one-point stroke.
    const currentfont first(codes, 1, cases[0].stream.data(), 4);
    on.font = &first;
    strokeoutline(0, 0, 0, 128, 128, 4);
    EXPECT_EQ(built[0].x, 20);
}

// One frame makes every pen's outline: the nested outlines of a stroke,
// built from one frame, are buildoutline's bit for bit, for strokes of the
// built-in font (open and closed, with and without mitres and joints of
// no length), the editor's and the flight's rules, every end style, and
// pens from nothing to wide, negative and not a number.
TEST(outlineframes, buildWhatBuildoutlineBuildsForEveryPen) {
    const currentfont& font = builtinfont();
    const uint8_t* s = font.stream;
    int32_t length = font.streamlength;
    const double halves[] = {1.5, 0.5, 3.03, 8.75, 0, 1e-16, -1, 40, std::nan("")};
    static outlinepoint whole[maxoutlinepoints], framed[maxoutlinepoints];
    int32_t strokes = 0;
    for (int32_t first = 0, k = 0; first < length; k++) {
        int32_t last = first;
        while (last < length - 1 && !(s[2 * last] & 1)) last++;
        int32_t n = std::min(last - first + 1, maxoutlinestrokepoints);
        bool closed = closedstroke(s + 2 * first, s + 2 * (first + n - 1));
        // Every fifth stroke of the font: some 15,000.
        if (k % 5 == 0) {
            auto at = [&](int32_t i) {
                return outlinepoint{(s[2 * (first + i)] >> 1) * 37.0 * fontscale + 0.25,
                                    (s[2 * (first + i) + 1] >> 1) * 53.0 * fontscale};
            };
            for (bool flight : {false, true})
                for (int32_t style = 0; style <= 4; style++) {
                    outlinerules rules;
                    rules.endstyle = style;
                    rules.seedfromstroke = rules.thinpencollapses = rules.mitremovesthirds = flight;
                    outlineframe frame;
                    frame.prepare(n, closed, rules, at);
                    for (double h : halves) {
                        int32_t count = 10 * n - 9;
                        std::fill(whole, whole + count, outlinepoint{-7, -7});
                        std::fill(framed, framed + count, outlinepoint{-7, -7});
                        buildoutline(n, closed, h, rules, at,
                                     [&](int32_t i, outlinepoint p) { whole[i] = p; });
                        frame.build(h, [&](int32_t i, outlinepoint p) { framed[i] = p; });
                        ASSERT_EQ(memcmp(whole, framed, sizeof(outlinepoint) * size_t(count)), 0)
                            << "stroke at " << first << " half-width " << h << " style " << style
                            << (flight ? " flight" : " editor");
                    }
                }
            strokes++;
        }
        first = last + 1;
    }
    EXPECT_GT(strokes, 10000);
}
