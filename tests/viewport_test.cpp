/*
 * Tests drawing through a viewport, which shifts coordinates by its left and top and draws on
 * whatever canvas its surface points to at that moment. Expected pictures are text art of a small
 * window of the canvas, a second canvas drawn another way, or a point-by-point reference for
 * random lines. Several tests build one viewport and then switch on.canvas, so that the same port
 * draws both pictures to compare. Later tests cover strings, clear(), the rows a drawing notes in
 * its surface, and the error raised without a font.
 */
#include "font/viewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/linewalk.h"
#include "canvas/mybitmap.h"
#include "font/charcache.h"
#include "font/font.h"
#include "font/settings.h"
#include "fonttesting.h"

namespace {

// The inked box of a canvas: [x0, x1) x [y0, y1), empty when nothing is inked.
struct box {
    // The limits start the wrong way round, so the first inked pixel sets all four and a blank
    // canvas leaves x0 above x1.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
};
box inked(const mybitmap& c) {
    box b;
    for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++)
            if (c.rows[y][x] != colourwhite) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                // One past the pixel, as the box is half-open: a lone pixel at (3, 5) gives [3, 4)
                // x [5, 6).
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

// The canvas, settings and fixture font viewports draw with, for one test.
struct viewports : ::testing::Test {
    mybitmap canvas{200, 140};
    mybitmap other{200, 140};
    settings set;
    // Holds the addresses of the members above, not copies, so a change to canvas.thickness or
    // canvas.pencolour takes effect in the next drawing.
    surface on{&canvas, &set, &fixturefont()};
};

}  // namespace

TEST_F(viewports, linesAreRelativeToTheTopLeftCorner) {
    // With left 100 and top 50, (0,0)-(10,0) covers canvas columns 100 to 110 of row 50, both ends
    // included: columns 7 to 17 of the art, which starts at 93. The second line covers columns 95
    // to 100 of row 53.
    viewport port(&on, 100, 50, 150, 80);
    port.portline(0, 0, 10, 0);
    port.portline(-5, 3, 0, 3);  // left of the rectangle: drawn all the same
    EXPECT_EQ(canvasart(canvas, 93, 49, 113, 54),
              "....................\n"
              ".......###########..\n"
              "....................\n"
              "....................\n"
              "..######............\n");
}

TEST_F(viewports, portdotFollowsTheThickness) {
    // Rows y - c + 1 .. y + c - 1, c = thickness / 2 (at least 1), half-width
    // truncate(sqrt(c² - e²) + 0.5): symmetric, unlike the canvas disk.
    struct dot {
        std::vector<int32_t> thicknesses;
        std::string art;
    } cases[] = {
        {{0, 1, 2, 3},
         ".........\n"
         ".........\n"
         ".........\n"
         ".........\n"
         "...###...\n"
         ".........\n"
         ".........\n"
         ".........\n"
         ".........\n"},
        {{4, 5},
         ".........\n"
         ".........\n"
         ".........\n"
         "..#####..\n"
         "..#####..\n"
         "..#####..\n"
         ".........\n"
         ".........\n"
         ".........\n"},
        {{6, 7},
         ".........\n"
         ".........\n"
         "..#####..\n"
         ".#######.\n"
         ".#######.\n"
         ".#######.\n"
         "..#####..\n"
         ".........\n"
         ".........\n"},
        {{8},
         ".........\n"
         ".#######.\n"
         ".#######.\n"
         "#########\n"
         "#########\n"
         "#########\n"
         ".#######.\n"
         ".#######.\n"
         ".........\n"},
    };
    // A dot at (4, 4) lands on canvas (14, 24), the middle of the 9 x 9 window. For thickness 6, c
    // is 3 and five rows are drawn: sqrt(9) and sqrt(8) plus 0.5 truncate to 3, sqrt(5) plus 0.5
    // to 2, hence widths 5, 7, 7, 7, 5. Thickness 7 halves to the same c.
    viewport port(&on, 10, 20, 30, 40);
    for (const dot& d : cases) {
        for (int32_t thickness : d.thicknesses) {
            canvas.clearwhite();
            canvas.thickness = thickness;
            port.portdot(4, 4);
            EXPECT_EQ(canvasart(canvas, 10, 20, 19, 29), d.art) << thickness;
        }
    }
}

TEST_F(viewports, farLinesMatchTheUnboundedWalk) {
    // Random lines reaching well past a small canvas, against every point of
    // the unclipped line plotted (and for thick lines dotted) one by one.
    mybitmap small(40, 30), reference(40, 30);
    on.canvas = &small;
    viewport port(&on, 7, -3, 20, 20);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int32_t> coord(-300, 300);
    for (int32_t thickness : {1, 5, 9}) {
        small.thickness = reference.thickness = thickness;
        int32_t c = std::max(thickness / 2, 1);
        for (int32_t i = 0; i < 200; i++) {
            int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
            small.clearwhite();
            reference.clearwhite();
            port.portthickline(x0, y0, x1, y1);
            linewalk::walkall(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
                // Stamps the dot of the test above at each point of the walk, so a thick line must
                // equal the union of its dots. Many points miss the 40 x 30 reference, and plot
                // has to drop those. The + 7 and - 3 are the viewport's corner.
                for (int64_t r = y - c + 1; r <= y + c - 1; r++) {
                    int64_t h = int64_t(std::sqrt(double(c * c - (r - y) * (r - y))) + 0.5);
                    for (int64_t px = x - h; px <= x + h; px++)
                        reference.plot(int32_t(px + 7), int32_t(r - 3), colourblack);
                }
            });
            ASSERT_TRUE(samepicture(small, reference)) << x0 << "," << y0 << " " << x1 << "," << y1;
            small.clearwhite();
            reference.clearwhite();
            // The thickness is still 5 or 9 in the later rounds, yet the reference has single
            // points: portline ignores it.
            port.portline(x0, y0, x1, y1);
            linewalk::walkall(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
                reference.plot(int32_t(x + 7), int32_t(y - 3), colourblack);
            });
            ASSERT_TRUE(samepicture(small, reference)) << x0 << "," << y0 << " " << x1 << "," << y1;
        }
    }
}

TEST_F(viewports, hugeCoordinatesDrawOnlyWhatShows) {
    viewport port(&on, 0, 0, 10, 10);
    // The span is 4294967295, and the diagonal's is 4000000000; neither fits an int32_t, so the
    // difference of the ends needs a wider type.
    port.portline(INT32_MIN, 5, INT32_MAX, 5);
    port.portline(-2000000000, -2000000000, 2000000000, 2000000000);
    canvas.thickness = 40;
    // At thickness 40 a dot reaches 19 rows and 20 columns from its centre, which added to
    // INT32_MAX would overflow in 32 bits.
    port.portthickline(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);  // never near the canvas
    port.portthickline(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX);
    port.portdot(INT32_MIN, INT32_MIN);
    for (int32_t x = 0; x < canvas.width; x++) EXPECT_EQ(canvas.rows[5][x], colourblack) << x;
    for (int32_t i = 0; i < canvas.height; i++) EXPECT_EQ(canvas.rows[i][i], colourblack) << i;
    int32_t inkedcount = 0;
    for (int32_t y = 0; y < canvas.height; y++)
        for (int32_t x = 0; x < canvas.width; x++) inkedcount += canvas.rows[y][x] != colourwhite;
    // 200 + 140 - 1 = 339, as the row and the diagonal share the pixel (5, 5). More ink would have
    // to come from the thick lines or the dot.
    EXPECT_EQ(inkedcount, canvas.width + canvas.height - 1);
    // A face of four billion rows clears the canvas and nothing more.
    port.left = port.top = INT32_MIN;
    port.right = port.bottom = INT32_MAX;
    port.clear();
    // The frame follows edges far off the canvas, so only the white face shows.
    EXPECT_TRUE(blank(canvas));
}

TEST_F(viewports, nullCanvasDrawsNothing) {
    // Each call has to return before it touches a pixel. The surface no longer points to canvas,
    // so getting through the calls is the main check.
    on.canvas = nullptr;
    viewport port(&on, 0, 0, 10, 10);
    port.portline(0, 0, 5, 5);
    port.portthickline(0, 0, 5, 5);
    port.portchar(0, 0, "A", 20, 0);
    port.portsmoothchar(0, 0, "A", 20, 20);
    port.portstring(0, 0, "AB", 20, 0);
    port.clear();
    EXPECT_TRUE(blank(canvas));
}

TEST_F(viewports, portcharMapsWithHalfAPixel) {
    // 一 at 128: 119.5, 62.5 and 8.5 truncate to 119, 62 and 8.
    viewport port(&on, 0, 0, 0, 0);
    port.portchar(0, 0, "\xD2\xBB", 128, 0);
    other.drawline(119, 62, 8, 62);
    EXPECT_TRUE(samepicture(canvas, other));
}

TEST_F(viewports, portcharStyles) {
    // 十 at 16 pixels: (5,56)-(120,56) and (63,123)-(63,6), so x maps to
    // 0.625 .. 15 and 7.875; the plain drawer adds 0.5, the others do not.
    struct style {
        int32_t thickness;
        bool red;
        std::string art;
    } cases[] = {
        {1, false,
         "................\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         ".###############\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"
         "........#.......\n"},
        {1, true,
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         "rrrrrrr#rrrrrrrr\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"
         ".......#........\n"},
        {2, true,  // thick: never red
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "################\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"
         "......###.......\n"},
    };
    // The plain drawer takes the bar's left end, 0.625 + 0.5, to column 1 and the stem, 7.875 +
    // 0.5, to column 8; the others truncate to 0 and 7. At thickness 2 the stem is three columns
    // wide but the bar one row high, because c = 1 gives a dot of one row with half-width 1.
    for (const style& s : cases) {
        canvas.clearwhite();
        canvas.thickness = s.thickness;
        canvas.pencolour = colourblack;
        viewport port(&on, 1, 1, 20, 20);
        port.redhorizontals = s.red;
        port.portchar(0, 0, "\xCA\xAE", 16, 0);
        EXPECT_EQ(canvasart(canvas, 1, 1, 17, 17), s.art) << s.thickness << s.red;
        EXPECT_EQ(canvas.pencolour, colourblack);
    }
}

TEST_F(viewports, redFollowsTheFirstSegmentOfEachStroke) {
    // X at 128: (0,0)-(16,16) exactly diagonal keeps the pen colour;
    // (0,20)-(17,4) is mostly horizontal and turns red.
    canvas.pencolour = colourblue;
    viewport port(&on, 0, 0, 0, 0);
    port.redhorizontals = true;
    // The second stroke is 17 across and 16 high, just enough to turn red, while the equal spans
    // of the first are not: a stroke must be strictly wider than high.
    port.portglyphred(0, 0, fixturefont().findglyph(0x0058), 128, 0);
    EXPECT_EQ(canvas.rows[8][8], colourblue);
    EXPECT_EQ(canvas.rows[20][0], colourred);
    EXPECT_EQ(canvas.pencolour, colourred);  // left at the last stroke's colour
    canvas.pencolour = colourblue;
    port.portchar(0, 0, "X", 128, 0);
    EXPECT_EQ(canvas.pencolour, colourblue);  // portchar puts it back
}

TEST_F(viewports, portglyphTruncatesTowardZeroLeftOfTheCanvas) {
    // "/" (10,10)-(30,0) at x = -5, width 32, height 128 maps to columns
    // -2 and 2 (not -3): the pixel (0,6) shows.
    viewport port(&on, 0, 0, 0, 0);
    canvas.pencolour = colourblack;
    // Picks the drawer that adds no half pixel; with 0.5 added, the right end at 2.5 would come to
    // column 3. The line stays black because its direction is judged after scaling: 20 across and
    // 10 high in the glyph become 4 across and 10 high here.
    port.redhorizontals = true;
    port.portchar(-5, 0, "/", 32, 128);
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

TEST_F(viewports, portstringPlacesEachCharacterInItsCell) {
    viewport port(&on, 3, 2, 150, 60);
    // 中, and a four-byte character (😀, a box), each a full cell.
    for (const std::string middle : {"\xD6\xD0", "\x94\x39\xFC\x36"}) {
        canvas.clearwhite();
        other.clearwhite();
        on.canvas = &canvas;
        // The single-byte A moves on by half the width, 20, and the middle character by the full
        // 40, so the three start at 1, 21 and 61. All are drawn at the full 40 x 40 size.
        port.portstring(1, 1, ("A" + middle + "B").c_str(), 40, 0);
        on.canvas = &other;
        port.portchar(1, 1, "A", 40, 40);
        port.portchar(21, 1, middle.c_str(), 40, 40);
        port.portchar(61, 1, "B", 40, 40);
        EXPECT_TRUE(samepicture(canvas, other));
    }
    // Each character alone stays inside its 40 x 40 cell.
    const std::tuple<const char*, int32_t> cells[] = {
        {"A", 1}, {"\xD6\xD0", 21}, {"\x94\x39\xFC\x36", 21}, {"B", 61}};
    for (auto [text, x] : cells) {
        other.clearwhite();
        port.portchar(x, 1, text, 40, 0);
        box b = inked(other);
        EXPECT_GE(b.x0, 3 + x) << text;
        EXPECT_LE(b.x1, 3 + x + 40) << text;
        EXPECT_GE(b.y0, 2 + 1) << text;
        EXPECT_LE(b.y1, 2 + 1 + 40) << text;
        // Catches a blank canvas, whose inverted box would pass the four checks above.
        EXPECT_LT(b.x0, b.x1) << text;
    }
}

// A four-byte character has no glyph: a box inside its full cell, in the
// pen colour, and the next character one cell on.
TEST_F(viewports, portstringDrawsABoxForAFourByteCharacter) {
    viewport port(&on, 3, 2, 150, 60);
    // At size 16 the box takes columns 2 to 13 of its cell, and at size 40, below, columns 5 to
    // 34: the margin is an eighth of the size.
    port.portstring(0, 0,
                    "\x81\x30\x84\x38"
                    "\x81\x30\x84\x38",
                    16, 0);  // ©©
    EXPECT_EQ(canvasart(canvas, 3, 2, 3 + 33, 2 + 17),
              ".................................\n"
              ".................................\n"
              "..############....############...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..#..........#....#..........#...\n"
              "..############....############...\n"
              ".................................\n"
              ".................................\n"
              ".................................\n");
    // Its first two bytes say it (the editor draws from those).
    on.canvas = &other;
    // The second byte, 0x39, is an ASCII digit, which in GB 18030 is enough to tell a four-byte
    // character from a two-byte one.
    port.portchar(21, 1, "\x94\x39", 40, 40);
    EXPECT_EQ(inked(other).x0, 3 + 21 + 5);
    EXPECT_EQ(inked(other).x1, 3 + 21 + 40 - 5);
}

TEST_F(viewports, portstringRejectsCellsOutsideTwoTo5000) {
    viewport port(&on, 0, 0, 0, 0);
    // 中's bars run from 24/128 to 104/128 of the width.
    const std::tuple<int32_t, int32_t, int32_t, bool> cases[] = {
        {1, 0, 0, false}, {5001, 0, -1000, false}, {10, 6000, 0, false}, {10, 1, 0, false},
        {2, 0, 0, true},  {5000, 2, -1000, true},  {10, 0, 0, true},
    };
    for (auto [width, height, x, draws] : cases) {
        canvas.clearwhite();
        // A refused size draws nothing at all. In the 5000 x 2 case the bars run from 5000 * 24 /
        // 128 - 1000 = -62 to 3062 and so cross the canvas; at x = 0 they would start at column
        // 937, to the right of it.
        port.portstring(x, 0, "\xD6\xD0", width, height);
        EXPECT_EQ(!blank(canvas), draws) << width << "x" << height;
    }
    // Height 0 is the width.
    canvas.clearwhite();
    other.clearwhite();
    port.portstring(0, 0, "\xD6\xD0", 10, 0);
    on.canvas = &other;
    port.portchar(0, 0, "\xD6\xD0", 10, 10);
    EXPECT_TRUE(samepicture(canvas, other));
}

TEST_F(viewports, portstringStopsAtALeadByteBeforeTheEnd) {
    viewport port(&on, 0, 0, 0, 0);
    // After the lead byte comes the terminating zero; taking the two as a pair would step past the
    // end of the string.
    port.portstring(0, 0, "A\xD6", 40, 0);
    on.canvas = &other;
    port.portchar(0, 0, "A", 40, 0);
    EXPECT_TRUE(samepicture(canvas, other));
}

TEST_F(viewports, portstringKeepsCountingPastTheInt32Range) {
    // 858993 empty two-byte characters 5000 pixels wide, then 中: in 32 bits
    // its x would wrap round to -2096 and its top bar land on row 50.
    std::string text;
    for (int32_t i = 0; i < 858993; i++) text += "\xA3\xA0";
    text += "\xD6\xD0";
    viewport port(&on, 0, 0, 0, 0);
    // The pairs move x on by 4294965000, and 200 more is 2096 short of 2^32. With y at -1200 a
    // wrapped bar would run from about column -1158 to 1966 of row 50, right across the canvas, so
    // a blank one rules the wrap out.
    port.portstring(200, -1200, text.c_str(), 5000, 0);
    EXPECT_TRUE(blank(canvas));
}

TEST_F(viewports, clearPaintsTheFaceAndAYellowFrame) {
    const char* art =
        "##############\n"
        "##############\n"
        "#yyyyyyyyyyyy#\n"
        "#yyy......yyy#\n"
        "#yyy......yyy#\n"
        "#yyy......yyy#\n"
        "#yyyyyyyyyyyy#\n"
        "##############\n"
        "##############\n";
    // One face, (2, 2) to (11, 6), given in order, in reverse and through the fields. The frame
    // follows its edges with dots three columns wide and one row high: columns 1 to 3 and 10 to 12
    // at the sides, but only rows 2 and 6 at top and bottom.
    viewport normal(&on, 2, 2, 11, 6), swapped(&on, 11, 6, 2, 2), negative(&on, 0, 0, 0, 0);
    negative.left = 11;  // right < left and bottom < top: from the negative extent to 0
    negative.top = 6;
    negative.right = 2;
    negative.bottom = 2;
    for (viewport* port : {&normal, &swapped, &negative}) {
        // Black everywhere first, so the white face can be told from pixels clear() never touched.
        for (int32_t y = 0; y < canvas.height; y++)
            for (int32_t x = 0; x < canvas.width; x++) canvas.rows[y][x] = colourblack;
        canvas.pencolour = colourred;
        port->clear();
        EXPECT_EQ(canvasart(canvas, 0, 0, 14, 9), art) << port->left;
        EXPECT_EQ(canvas.pencolour, colourblack);
    }
}

// Every drawing through a surface notes at least the rows it changed, on
// the canvas only, and counts nothing in the canvas's generation: drawn
// straight in the fixture font, and in the built-in font through the
// character cache, both when recorded and when replayed (at a cell of its
// own and moved).
TEST_F(viewports, drawingNotesTheRowsItChangesOnTheSurface) {
    charcache cache;
    // No font is given here, so characters come from the built-in one through the cache.
    surface cached{&canvas, &set, nullptr, &cache};
    struct drawcase {
        const char* name;
        void (*draw)(surface& on);
    };
    const drawcase cases[] = {
        {"portline", [](surface& on) { viewport(&on, 10, 20, 90, 90).portline(-30, 5, 70, 40); }},
        {"portline off the top",
         [](surface& on) { viewport(&on, 0, 0, 9, 9).portline(5, -400, 60, 10); }},
        {"portdot",
         [](surface& on) {
             on.canvas->thickness = 9;
             viewport(&on, 50, 60, 90, 90).portdot(3, 4);
         }},
        {"portthickline",
         [](surface& on) {
             on.canvas->thickness = 6;
             viewport(&on, 5, 100, 90, 90).portthickline(0, 0, 150, 35);
         }},
        {"portchar",
         [](surface& on) { viewport(&on, 30, 40, 0, 0).portchar(0, 0, "\xD6\xD0", 60, 0); }},
        {"portchar moved",
         [](surface& on) { viewport(&on, 70, 10, 0, 0).portchar(3, 1, "\xD6\xD0", 60, 0); }},
        {"portchar at the left edge",
         [](surface& on) { viewport(&on, 0, 70, 0, 0).portchar(-20, 0, "\xD6\xD0", 60, 0); }},
        {"portsmoothchar",
         [](surface& on) {
             on.canvas->thickness = 3;
             viewport(&on, 20, 30, 0, 0).portsmoothchar(0, 0, "\xD6\xD0", 70, 70);
         }},
        {"portstring",
         [](surface& on) { viewport(&on, 0, 90, 0, 0).portstring(4, 4, "Aa\xD6\xD0", 40, 0); }},
        {"clear", [](surface& on) { viewport(&on, 40, 35, 120, 75).clear(); }},
    };
    // In the second pass the cached surface replays the characters that the first one recorded.
    for (surface* s : {&on, &cached})
        for (int pass = 0; pass < 2; pass++)
            for (const drawcase& d : cases) {
                canvas.clearwhite();
                canvas.thickness = 1;
                canvas.pencolour = colourblack;
                // Copied after clearing, so only the drawing's own changes count. The comparison
                // takes row y at y * width, which needs the pixels to hold the rows in order
                // without padding.
                std::vector<uint32_t> before(canvas.pixels.get(),
                                             canvas.pixels.get() + canvas.width * canvas.height);
                uint64_t generation = canvas.generation;
                // Drops the rows noted by earlier cases, which could otherwise hide a drawing that
                // notes too few.
                s->written.forget();
                d.draw(*s);
                EXPECT_EQ(canvas.generation, generation) << d.name;
                int32_t top = INT32_MAX, bottom = INT32_MIN;
                for (int32_t y = 0; y < canvas.height; y++)
                    if (!std::equal(canvas.rows[y], canvas.rows[y] + canvas.width,
                                    before.begin() + y * canvas.width)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                // With nothing changed, top and bottom would keep their start values and the next
                // two checks would pass for any noted rows.
                ASSERT_LE(top, bottom) << d.name << " drew nothing";
                EXPECT_LE(s->written.top, top) << d.name << ", pass " << pass;
                EXPECT_GE(s->written.bottom, bottom) << d.name << ", pass " << pass;
                // The noted range may be wider than the change but has to be cut to the canvas,
                // which matters for the line that starts at row -400.
                EXPECT_GE(s->written.top, 0) << d.name;
                EXPECT_LT(s->written.bottom, canvas.height) << d.name;
            }
    EXPECT_GT(cache.entries(), 0);
}

TEST(viewportnofont, raisesErrorToGetFont) {
    mybitmap canvas(10, 10);
    const currentfont nofont;
    surface on{&canvas, nullptr, &nofont};
    viewport port(&on, 0, 0, 0, 0);
    // Both members have the same signature, so one loop can call them through a pointer. An
    // exception of another type is not caught here and fails the test through gtest.
    for (auto draw : {&viewport::portchar, &viewport::portsmoothchar}) {
        try {
            (port.*draw)(0, 0, "A", 10, 10);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "error to get font");
        }
    }
}
