/*
 * Builds a small font in memory and checks the records and paths that the stroke code makes from
 * it. The font is shared: flightfixture() hands it to whichever test derives from
 * flightstorestest, so changing a glyph here changes their input too. A test sets the settings it
 * needs, adds a glyph's strokes to the stores, then reads the records back; the order matters
 * because the path is worked out while the record is made. Expected outlines are written in canvas
 * coordinates, so a record's centre is added back before comparing. The last test covers the
 * conversion from double to pixel.
 */
#include "fly/flightstroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "flighttesting.h"
#include "font/font.h"
#include "font/settings.h"

namespace {

// Codes of the flight fixture's own strokes.
constexpr uint16_t rightward = 0x0001;   // (0,64) (127,64)
constexpr uint16_t downward = 0x0002;    // (64,0) (64,127)
constexpr uint16_t square = 0x0003;      // (20,20) (100,20) (100,100) (20,100) (20,20)
constexpr uint16_t collinear = 0x0004;   // (10,64) (60,64) (110,64)
constexpr uint16_t hairpin = 0x0005;     // (10,64) (110,64) (30,64)
constexpr uint16_t marked = 0x0006;      // one-point (5,5); (10,64) (110,64); (20,20) (20,100)
constexpr uint16_t dot = 0x0007;         // (30,40) (30,40) (90,40)
constexpr uint16_t longstroke = 0x0008;  // 8101 points without a stroke end, then one with both
constexpr uint16_t cutshort = 0x0009;    // (10,10) (20,20) (30,30), the stream ends unmarked

// Two tables that go together only by order: the nth code belongs to the nth glyph, and glyphs are
// told apart by their end marks. An entry is two bytes, a 7-bit coordinate in the high bits of
// each; the low bit of the first ends the stroke, that of the second ends the glyph. So 0xFF, 0x81
// is (127,64) with both ends.
struct fixture {
    std::vector<uint8_t> stream;
    std::vector<uint16_t> codes;
    void add(uint16_t code, std::vector<uint8_t> entries) {
        codes.push_back(code);
        stream.insert(stream.end(), entries.begin(), entries.end());
    }
    fixture() {
        // Telling glyphs: space, !, A, 一, 十, 口 and the empty A3 A0.
        add(0x0020, {0x01, 0x01});
        add(0x0021, {0x3D, 0x26, 0x3C, 0xA2, 0x3C, 0x28, 0x42, 0x28, 0x42, 0xA2, 0x3D,
                     0xA2, 0x3C, 0xC0, 0x3C, 0xDA, 0x42, 0xDA, 0x42, 0xC0, 0x3D, 0xC1});
        add(0x0041, {0x27, 0xD6, 0x50, 0xD6, 0x7B, 0xD6, 0x10, 0xD6, 0x3C, 0x2C,
                     0x69, 0xD6, 0x22, 0x94, 0x57, 0x94, 0x02, 0xD6, 0x27, 0xD7});
        add(0xBBD2, {0x10, 0x7C, 0xEF, 0x7D});
        add(0xAECA, {0x0A, 0x70, 0xF1, 0x70, 0x7E, 0xF6, 0x7F, 0x0D});
        add(0xDABF, {0x38, 0xDE, 0x38, 0x34, 0xC6, 0x34, 0xC7, 0xDA, 0x38, 0xBE, 0xC7, 0xBF});
        add(0xA0A3, {0x01, 0x01});
        // Strokes for the path geometry.
        add(rightward, {0x00, 0x80, 0xFF, 0x81});
        add(downward, {0x80, 0x00, 0x81, 0xFF});
        add(square, {0x28, 0x28, 0xC8, 0x28, 0xC8, 0xC8, 0x28, 0xC8, 0x29, 0x29});
        add(collinear, {0x14, 0x80, 0x78, 0x80, 0xDD, 0x81});
        add(hairpin, {0x14, 0x80, 0xDC, 0x80, 0x3D, 0x81});
        add(marked, {0x0B, 0x0A, 0x14, 0x80, 0xDD, 0x80, 0x28, 0x28, 0x29, 0xC9});
        add(dot, {0x3C, 0x50, 0x3C, 0x50, 0xB5, 0x51});
        std::vector<uint8_t> along;
        // The remainder keeps x within 0 to 99, so it fits in 7 bits, and the shift leaves both
        // end marks clear. The closing 0x21, 0x21 is (16,16) with both marks, point 8102 of the
        // glyph.
        for (int i = 0; i < 8101; i++) along.insert(along.end(), {uint8_t((i % 100) << 1), 0x20});
        along.insert(along.end(), {0x21, 0x21});
        add(longstroke, along);
        // Has to stay the last glyph: it carries no glyph end, so entries added after it would be
        // read as more of this one and later codes would lose their glyphs.
        add(cutshort, {0x14, 0x14, 0x28, 0x28, 0x3C, 0x3C});
    }
};

}  // namespace

// The flight tests' font: the glyphs of space, !, A, 一, 十, 口 and
// A3 A0, and strokes that exercise the path geometry.
const currentfont& flightfixture() {
    // The font is built from pointers into f's vectors, so f comes first: it is then complete when
    // font is made, and is destroyed after it.
    static const fixture f;
    // The stream length counts entries, not bytes, hence the division by 2.
    static const currentfont font(f.codes.data(), uint16_t(f.codes.size()), f.stream.data(),
                                  int32_t(f.stream.size() / 2));
    return font;
}

namespace {

struct point {
    double x, y;
};

// The record's path in canvas coordinates.
std::vector<point> canvaspath(const flightstroke& r) {
    std::vector<point> p;
    for (int32_t k = 0; k < r.npath; k++)
        p.push_back({r.pathx[k] + r.centrex, r.pathy[k] + r.centrey});
    return p;
}

void expectpath(const flightstroke& r, const std::vector<point>& want, const char* what) {
    std::vector<point> got = canvaspath(r);
    // A failed ASSERT leaves only this helper, not the calling test. It has to stand before the
    // loop, which indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); k++) {
        EXPECT_NEAR(got[k].x, want[k].x, 1e-9) << what << " entry " << k;
        EXPECT_NEAR(got[k].y, want[k].y, 1e-9) << what << " entry " << k;
    }
}

class flightpaths : public flightstorestest {
  protected:
    // The first record of the glyph of code, in a box of size x size at 0.
    const flightstroke& stroke(uint16_t code, int32_t size = 128) {
        // Without the reset the new record would go behind the earlier ones and slot 0 would still
        // hold an old stroke. The returned reference is to that slot, so the next call overwrites
        // what it refers to.
        resetflightstores();
        addglyphstrokes(0, code, size, size);
        return flightstrokes[0];
    }
};

constexpr double third = 127.0 / 3;

}  // namespace

TEST_F(flightpaths, twoPointStrokeInTheFourEndStyles) {
    // A segment adds ten entries to the start point: its end point, four along side 1 running
    // back, four along side 2 running forward, and the end point again. The styles differ in how
    // far the corners at a free end stand from the centre line: 10, 0, 5 and 14 for styles 1 to 4.
    // Style 3 also moves the inner entries halfway towards the ends, so 42.33 becomes 21.17.
    struct style {
        int32_t fontnumber;
        std::vector<point> path;
    } styles[] = {
        // clang-format off
        {1, {{0, 64}, {127, 64}, {127, 74}, {2 * third, 74}, {third, 74}, {0, 74},
             {0, 54}, {third, 54}, {2 * third, 54}, {127, 54}, {127, 64}}},
        {2, {{0, 64}, {127, 64}, {127, 64}, {2 * third, 74}, {third, 74}, {0, 64},
             {0, 64}, {third, 54}, {2 * third, 54}, {127, 64}, {127, 64}}},
        {3, {{0, 64}, {127, 64}, {127, 69}, {(2 * third + 127) / 2, 74}, {third / 2, 74}, {0, 69},
             {0, 59}, {third / 2, 54}, {(2 * third + 127) / 2, 54}, {127, 59}, {127, 64}}},
        {4, {{0, 64}, {127, 64}, {127, 78}, {2 * third, 74}, {third, 74}, {0, 78},
             {0, 50}, {third, 54}, {2 * third, 54}, {127, 50}, {127, 64}}},
        // clang-format on
    };
    for (const style& s : styles) {
        fontnumber = s.fontnumber;
        const flightstroke& r = stroke(rightward);
        EXPECT_EQ(r.npoints, 2u);
        EXPECT_EQ(r.npath, 11);
        EXPECT_TRUE(r.laststroke);
        expectpath(r, s.path, ("fontnumber " + std::to_string(s.fontnumber)).c_str());
    }
    // Number 0 gives the same ends as style 1.
    fontnumber = 0;
    expectpath(stroke(rightward), styles[0].path, "fontnumber 0");
    fontnumber = 1;
    const flightstroke& r = stroke(rightward);
    // The centre is the mean of all path entries, not the middle of the box. The eleven x values
    // add up to 762, which gives 69.27 rather than 63.5; the y values add up to 704, which gives
    // 64.
    EXPECT_NEAR(r.centrex, 762.0 / 11, 1e-9);
    EXPECT_NEAR(r.centrey, 64, 1e-9);
    EXPECT_EQ(r.originx, 0);
    EXPECT_EQ(r.originy, 0);
}

TEST_F(flightpaths, pathsOfTheJointCases) {
    // One and two thirds of the way from x = 10 to x = 60, the first segment of the collinear
    // stroke: 26.67 and 43.33.
    double t1 = 10 + 50.0 / 3, t2 = 10 + 100.0 / 3;
    // At a mitred corner the offset lines are cut where they meet: (100,20) gives (90,30) inside
    // and (110,10) outside. In a segment followed by another, the inner entries move onto the
    // mitre at its far end, which is why (90,30) stands three times in a row. The square's last
    // segment keeps its thirds, such as 30, 50, 70, 90. Collinear and hairpin joints have parallel
    // offset lines, which never meet in one point, so they keep plain corners.
    struct shape {
        const char* what;
        uint16_t code;
        std::vector<point> path;
    } shapes[] = {
        // clang-format off
        // Side 1 is on the right of the travel: left of a downward stroke.
        {"downward", downward,
         {{64, 0},
          {64, 127}, {54, 127}, {54, 2 * third}, {54, third}, {54, 0},
          {74, 0}, {74, third}, {74, 2 * third}, {74, 127}, {64, 127}}},
        // Mitres at every corner, the closing joint included; no end style.
        {"square", square,
         {{20, 20},
          {100, 20}, {90, 30}, {90, 30}, {90, 30}, {30, 30},
          {10, 10}, {110, 10}, {110, 10}, {110, 10}, {100, 20},
          {100, 100}, {90, 90}, {90, 90}, {90, 90}, {90, 30},
          {110, 10}, {110, 110}, {110, 110}, {110, 110}, {100, 100},
          {20, 100}, {30, 90}, {30, 90}, {30, 90}, {90, 90},
          {110, 110}, {10, 110}, {10, 110}, {10, 110}, {20, 100},
          {20, 20}, {30, 30}, {30, 50}, {30, 70}, {30, 90},
          {10, 110}, {10, 110 - 100.0 / 3}, {10, 110 - 200.0 / 3}, {10, 10}, {20, 20}}},
        // Parallel offset lines: no mitre.
        {"collinear", collinear,
         {{10, 64},
          {60, 64}, {60, 74}, {t2, 74}, {t1, 74}, {10, 74},
          {10, 54}, {t1, 54}, {t2, 54}, {60, 54}, {60, 64},
          {110, 64}, {110, 74}, {60 + 100.0 / 3, 74}, {60 + 50.0 / 3, 74}, {60, 74},
          {60, 54}, {60 + 50.0 / 3, 54}, {60 + 100.0 / 3, 54}, {110, 54}, {110, 64}}},
        // Straight back: no mitre; side 1 of the way back is above.
        {"hairpin", hairpin,
         {{10, 64},
          {110, 64}, {110, 74}, {10 + 200.0 / 3, 74}, {10 + 100.0 / 3, 74}, {10, 74},
          {10, 54}, {10 + 100.0 / 3, 54}, {10 + 200.0 / 3, 54}, {110, 54}, {110, 64},
          {30, 64}, {30, 54}, {30 + 80.0 / 3, 54}, {30 + 160.0 / 3, 54}, {110, 54},
          {110, 74}, {110 - 80.0 / 3, 74}, {110 - 160.0 / 3, 74}, {30, 74}, {30, 64}}},
        // clang-format on
    };
    for (int32_t style : {1, 4}) {
        fontnumber = style;
        for (const shape& s : shapes) {
            // Only the square is expected to look the same in style 4, as it is closed and has no
            // free end. The other shapes would have their ends at 14 instead of 10.
            if (style == 4 && s.code != square) continue;
            expectpath(stroke(s.code), s.path, s.what);
        }
    }
}

TEST_F(flightpaths, aZeroLengthFirstSegmentOutlinesItsPointNotTheCanvasEdge) {
    const flightstroke& r = stroke(dot);
    // Three points give 1 + 2 * 10 entries, so the zero-length segment still takes its ten places.
    ASSERT_EQ(r.npath, 21);
    for (const point& p : canvaspath(r)) {
        // The limits are the stroke's own extent, x from 30 to 90 at y = 40, widened by the offset
        // of 10. An entry left at coordinate 0 would fall outside them.
        EXPECT_GE(p.x, 30 - 10);
        EXPECT_LE(p.x, 90 + 10);
        EXPECT_GE(p.y, 40 - 10);
        EXPECT_LE(p.y, 40 + 10);
    }
}

TEST_F(flightpaths, strokeWidthsWithoutAnOutlineCollapseOntoTheCentreLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e-16 is positive, but half of it is too small to change a coordinate such as 64 in a
    // double. It therefore has to end like zero, though no test for width <= 0 would catch it; nor
    // would such a test catch NaN, which compares false.
    for (double w : {0.0, -5.0, 1e-16, nan}) {
        flightstrokewidth = w;
        for (const point& p : canvaspath(stroke(square)))
            EXPECT_TRUE(p.x == 20 || p.x == 100 || p.y == 20 || p.y == 100)
                << "width " << w << " point " << p.x << "," << p.y;
        std::vector<point> flat = canvaspath(stroke(rightward));
        // Exact comparison is meant here. It also rejects a NaN in the path, since NaN equals
        // nothing.
        for (const point& p : flat) EXPECT_EQ(p.y, 64) << "width " << w;
    }
    // Huge widths are capped: the outline stays finite.
    for (double w : {1e308, std::numeric_limits<double>::infinity()}) {
        flightstrokewidth = w;
        std::vector<point> wide = canvaspath(stroke(rightward));
        // Entry 2 is the side 1 corner at the stroke's far end, (127,74) at the start width. It
        // stands half a width from the centre line, so it shows the cap directly.
        EXPECT_EQ(wide[2].y, 64 + maxflightstrokewidth / 2) << "width " << w;
        for (const point& p : canvaspath(stroke(square)))
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "width " << w;
    }
}

TEST_F(flightpaths, glyphWalkRecordsEveryStrokeInOrder) {
    // A one-point stroke at the cursor: the stroke starts after it, and the
    // walk goes on from that stroke's own (marked) last point.
    addglyphstrokes(0, marked, 128, 128);
    ASSERT_EQ(flightcount, 2);
    // findglyph gives a position in entries; the stream is addressed in bytes, two for each.
    const uint8_t* glyph = font.stream + 2 * font.findglyph(marked);
    // Entry 0 is the one-point stroke, so the first record starts at entry 1, byte 2. The walk
    // resumes at entry 2, whose stroke end makes it look like another one-point stroke, and the
    // second record starts at entry 3, byte 6.
    EXPECT_EQ(flightstrokes[0].points, glyph + 2);
    EXPECT_EQ(flightstrokes[0].npoints, 2u);
    EXPECT_FALSE(flightstrokes[0].laststroke);
    EXPECT_EQ(canvaspath(flightstrokes[0])[0].x, 10);
    EXPECT_EQ(flightstrokes[1].points, glyph + 6);
    EXPECT_TRUE(flightstrokes[1].laststroke);
    EXPECT_EQ(canvaspath(flightstrokes[1])[1].y, 100);

    // The glyphs: A has four strokes after its one-point stroke,
    // ! two closed boxes; the empty glyphs and missing codes add nothing.
    struct strokecount {
        uint16_t code;
        int32_t records;
    } glyphs[] = {{0x0041, 4}, {0x0021, 2}, {0xBBD2, 1}, {0xAECA, 2},
                  {0xDABF, 2}, {0x0020, 0}, {0xA0A3, 0}, {0x4241, 0}};
    for (const strokecount& g : glyphs) {
        resetflightstores();
        addglyphstrokes(0, g.code, 128, 128);
        EXPECT_EQ(flightcount, g.records) << std::hex << g.code;
        int64_t doubles = 0;
        // A record takes npath doubles for x and as many for y.
        for (int32_t i = 0; i < flightcount; i++) doubles += 2 * flightstrokes[i].npath;
        EXPECT_EQ(pathstoreused, doubles) << std::hex << g.code;
    }
}

TEST_F(flightpaths, recordsTakeConsecutivePlacesInTheStores) {
    addglyphstrokes(0, 0xBBD2, 200, 200);
    addglyphstrokes(200, 0xAECA, 200, 200);
    ASSERT_EQ(flightcount, 3);
    // Running totals of where the next record's data should begin. There is no reset between the
    // two glyphs, so the second continues behind the first.
    int64_t path = 0, track = 0;
    for (int32_t i = 0; i < 3; i++) {
        const flightstroke& r = flightstrokes[i];
        EXPECT_EQ(r.originx, i == 0 ? 0 : 200);
        EXPECT_EQ(r.boxwidth, 200);
        EXPECT_EQ(r.boxheight, 200);
        EXPECT_EQ(r.npath, 10 * int32_t(r.npoints) - 9);
        EXPECT_EQ(r.pathx, pathstore + path);
        EXPECT_EQ(r.pathy, r.pathx + r.npath);
        EXPECT_EQ(r.trackx, trackstore + track);
        // The pitch values start after five runs of flightframes doubles in the record's track
        // block. That block has the fixed size trackdoubles, whereas the path's share grows with
        // the number of points.
        EXPECT_EQ(r.pitch, trackstore + track + 5 * flightframes);
        path += 2 * r.npath;
        track += trackdoubles;
    }
    EXPECT_EQ(pathstoreused, path);
    EXPECT_EQ(trackstoreused, track);
    // A refused stroke clears laststroke and changes nothing else.
    flightstroke spare = flightstrokes[0];
    // Set to true first, so that the clearing by the refused call can be seen.
    spare.laststroke = true;
    // The space is a single entry with both end marks, so no stroke of two points can start there.
    // The call passes x = 7, which would show in originx if the record were filled.
    int32_t spacecursor = font.findglyph(0x0020);
    EXPECT_FALSE(makestroke(spare, 7, spacecursor, 9, 9));
    EXPECT_FALSE(spare.laststroke);
    EXPECT_EQ(spare.originx, 0);
    EXPECT_EQ(pathstoreused, path);
}

TEST_F(flightpaths, strokesNeverReadPastTheStream) {
    // Without a stroke end in 8000 points a stroke takes 8002 of them.
    addglyphstrokes(0, longstroke, 128, 128);
    ASSERT_EQ(flightcount, 2);
    EXPECT_EQ(flightstrokes[0].npoints, 8002u);
    EXPECT_EQ(flightstrokes[0].npath, 80011);
    // The 8102 points of the glyph less the 8002 already taken. The cut stroke is not lost: the
    // rest becomes a record of its own, with 10 * 100 - 9 = 991 path entries.
    EXPECT_EQ(flightstrokes[1].npoints, 100u);
    EXPECT_TRUE(flightstrokes[1].laststroke);
    // A glyph that the stream cuts short ends with the stream.
    resetflightstores();
    addglyphstrokes(0, cutshort, 128, 128);
    ASSERT_EQ(flightcount, 1);
    EXPECT_EQ(flightstrokes[0].npoints, 3u);
    // The stroke is the glyph's last, but laststroke reports a glyph end mark, and the stream has
    // none here.
    EXPECT_FALSE(flightstrokes[0].laststroke);
    flightstroke r;
    // Three cursors that cannot give a stroke: the last entry, with no second point after it, the
    // position just past the stream, and one before it.
    EXPECT_FALSE(makestroke(r, 0, font.streamlength - 1, 128, 128));
    EXPECT_FALSE(makestroke(r, 0, font.streamlength, 128, 128));
    EXPECT_FALSE(makestroke(r, 0, -1, 128, 128));
}

TEST_F(flightpaths, fullStoresStopAddingRecords) {
    // Two long glyphs take 2 x 162,004 path doubles; the third glyph's first
    // stroke (160,022) does not fit, and nothing is added after it.
    for (int i = 0; i < 3; i++) addglyphstrokes(0, longstroke, 128, 128);
    EXPECT_EQ(flightcount, 4);
    // Two glyphs at 160,022 + 1,982 doubles each, 324,008 in all. The refused stroke would have
    // brought it to 484,030, and it leaves the count as it was.
    EXPECT_EQ(pathstoreused, 2 * (2 * 80011 + 2 * 991));
    EXPECT_TRUE(flightstoresfull);
    // This glyph would need only 22 path doubles, yet it is refused as well: once the stores count
    // as full, size no longer matters.
    addglyphstrokes(0, 0xBBD2, 128, 128);
    EXPECT_EQ(flightcount, 4);
    EXPECT_LE(pathstoreused, pathstorecapacity);
    // A new flight empties the stores.
    resetflightstores();
    addglyphstrokes(0, 0xBBD2, 128, 128);
    EXPECT_EQ(flightcount, 1);
}

// Converting a double outside the range of int32_t with a plain cast is undefined in C++, so the
// limits, the infinities and NaN need answers of their own. Truncation differs from flooring below
// zero: -0.5 gives 0, not -1, and -2.9 gives -2. The value 2147483646.9 is still in range and must
// truncate, not saturate.
TEST(flightpixels, tointTruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    struct conversion {
        double in;
        int32_t out;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {-0.5, 0},
                 {2147483646.9, 2147483646},
                 {2147483647.0, INT32_MAX},
                 {1e300, INT32_MAX},
                 {inf, INT32_MAX},
                 {-2147483648.5, INT32_MIN},
                 {-inf, INT32_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const conversion& c : cases) EXPECT_EQ(toint(c.in), c.out) << c.in;
}
