#include "font/glyphdraw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "canvas/mybitmap.h"
#include "font/font.h"
#include "fonttesting.h"

namespace {

// The tests draw glyphs of the fixture font.
struct glyphdraw : ::testing::Test {
    mybitmap canvas{140, 260};
    mybitmap expected{140, 260};
    const currentfont& font = fixturefont();
};

}  // namespace

TEST_F(glyphdraw, drawcodeScalesAndTruncates) {
    struct line {
        int32_t x0, y0, x1, y1;
    };
    struct scase {
        int32_t x;
        uint16_t code;
        int32_t width, height;
        std::vector<line> lines;  // as drawn: later point first
    } cases[] = {
        {10, 0xBBD2, 128, 0, {{129, 62, 18, 62}}},
        {10, 0xBBD2, 64, 0, {{69, 31, 14, 31}}},  // 119 * 64 / 128 + 10 = 69.5
        {0, 0xAECA, 128, 256, {{120, 112, 5, 112}, {63, 12, 63, 246}}},
    };
    for (const scase& t : cases) {
        canvas.clearwhite();
        expected.clearwhite();
        drawcode(font, canvas, t.x, t.code, t.width, t.height);
        for (const line& l : t.lines) expected.drawline(l.x0, l.y0, l.x1, l.y1);
        EXPECT_TRUE(samepicture(canvas, expected))
            << std::hex << t.code << std::dec << " " << t.width;
    }
}

TEST_F(glyphdraw, drawcharstringDrawsTheStrokesOfA) {
    // (40,107)-(61,107); (8,107)-(30,22)-(52,107); (17,74)-(43,74);
    // (1,107)-(19,107); the leading one-point stroke is skipped.
    drawcharstring(font, canvas, 0, "A", 128, 0);
    expected.drawline(61, 107, 40, 107);
    expected.drawline(30, 22, 8, 107);
    expected.drawline(52, 107, 30, 22);
    expected.drawline(43, 74, 17, 74);
    expected.drawline(19, 107, 1, 107);
    EXPECT_TRUE(samepicture(canvas, expected));
}

TEST_F(glyphdraw, segmentsRunFromTheLaterPointBack) {
    // "/" at 13 pixels is (1,1)-(3,0). Drawn from (3,0) back to (1,1) the
    // middle pixel stays on row 0; drawn forwards it would fall on row 1.
    drawcode(font, canvas, 0, 0x002F, 13, 0);
    EXPECT_EQ(canvasart(canvas, 0, 0, 5, 3),
              "..##.\n"
              ".#...\n"
              ".....\n");
}

TEST_F(glyphdraw, truncatesTowardZeroLeftOfTheCanvas) {
    // "/" is (10,10)-(30,0). At x = -5, width 32, height 128 its points map
    // to (-2.5, 10) and (7.5, 0): columns -2 and 2. Flooring -2.5 to -3 would
    // drop the pixel at (0,6).
    drawcode(font, canvas, -5, 0x002F, 32, 128);
    EXPECT_EQ(canvasart(canvas, 0, 0, 4, 8),
              "..#.\n"
              "..#.\n"
              ".#..\n"
              ".#..\n"
              "#...\n"
              "#...\n"
              "#...\n"
              "....\n");
}

TEST_F(glyphdraw, emptyTextsAndGlyphsDrawNothing) {
    drawcode(font, canvas, 0, 0x0020, 100, 100);
    drawcode(font, canvas, 0, 0xA0A3, 100, 100);
    drawcode(font, canvas, 0, 0x0080, 100, 100);  // no glyph
    drawcharstring(font, canvas, 0, "", 100, 100);
    drawcharstring(font, canvas, 0, nullptr, 100, 100);
    drawcharstring(font, canvas, 0, "AB", 100, 100);  // two bytes read as one code: none
    EXPECT_TRUE(blank(canvas));
}

TEST_F(glyphdraw, thicknessChoosesTheBrushForTextOnly) {
    canvas.thickness = 4;
    expected.thickness = 4;
    drawcharstring(font, canvas, 0, "\xD2\xBB", 128, 0);
    expected.drawthickline(119, 62, 8, 62);  // radius 2
    EXPECT_TRUE(samepicture(canvas, expected));
    canvas.clearwhite();
    expected.clearwhite();
    drawcode(font, canvas, 0, 0xBBD2, 128, 0);
    expected.drawline(119, 62, 8, 62);
    EXPECT_TRUE(samepicture(canvas, expected));
}

TEST_F(glyphdraw, drawersReturnThePositionPastTheGlyph) {
    EXPECT_EQ(drawglyph(font, canvas, 0, 12, 128, 0), 22);
    EXPECT_EQ(drawglyphthick(font, canvas, 0, 22, 128, 0), 24);
    EXPECT_EQ(drawglyph(font, canvas, 0, 0, 128, 0), 1);
    EXPECT_EQ(drawglyph(font, canvas, 0, 62, 128, 0), 62);  // outside the stream
}

TEST_F(glyphdraw, farCellsCostOnlyWhatShows) {
    // 一 in a cell two billion pixels wide: row 62 is inked across the whole
    // canvas; then the same cell far to the right draws nothing.
    drawcode(font, canvas, -(int32_t)(8.0 * INT32_MAX / 128) - 5, 0xBBD2, INT32_MAX, 128);
    for (int32_t x = 0; x < canvas.width; x++) EXPECT_EQ(canvas.rows[62][x], colourblack) << x;
    canvas.clearwhite();
    canvas.thickness = 6;
    drawcharstring(font, canvas, INT32_MAX - 10, "\xD2\xBB", INT32_MAX, 0);
    drawcode(font, canvas, INT32_MIN, 0xAECA, INT32_MIN, INT32_MIN);
    EXPECT_TRUE(blank(canvas));
}

TEST(glyphdrawnofont, raisesErrorToGetFont) {
    mybitmap canvas(10, 10);
    const currentfont font;
    EXPECT_THROW(drawcode(font, canvas, 0, 0x0041, 10, 10), std::runtime_error);
    EXPECT_THROW(drawcharstring(font, canvas, 0, "A", 10, 10), std::runtime_error);
}
