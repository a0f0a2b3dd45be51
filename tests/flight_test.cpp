#include "fly/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/mybitmapwin.h"
#include "canvas/mybitmap.h"
#include "editor/editview.h"
#include "flighttesting.h"
#include "fly/flightstroke.h"
#include "fly/layout.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "ime/pyinput.h"
#include "testprogram.h"
#include "views/keys.h"

namespace {

// Program time of a whole flight, milliseconds, with room to spare.
constexpr int64_t wholeflight = 46000;
// Frames presented by a flight: the text, frame 0 laid out, 1000 out, 1000 back.
constexpr size_t flightpresents = 2002;
constexpr size_t textshown = 0, laidout = 1, outfirst = 2, outlast = 1001, backfirst = 1002;

// GBK texts of the fixture's glyphs.
const char* const yi = "\xd2\xbb";              // 一
const char* const kouShi = "\xbf\xda\xca\xae";  // 口十

size_t framehash(const uint32_t* s, size_t n) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(s), n * 4));
}

using picture = std::vector<uint32_t>;

picture canvaspicture(const mybitmap& c) {
    return picture(c.pixels.get(), c.pixels.get() + size_t(c.width) * c.height);
}

// What one flight showed: a hash of every presented frame, and the frames
// of the pauses whole.
struct flightrun {
    std::vector<size_t> frames;
    std::map<size_t, picture> kept;
    std::string dump;
};

flightrun flyline(testprogram& p, const std::string& editortext) {
    flightrun run;
    p.plat.onpresent = [&](const uint32_t* s, int32_t w, int32_t h) {
        size_t i = run.frames.size();
        if (i == textshown || i == laidout || i == outlast)
            run.kept[i] = picture(s, s + size_t(w) * h);
        run.frames.push_back(framehash(s, size_t(w) * h));
    };
    startflight(p.window(), p.window().flight, editortext.c_str(), int32_t(editortext.size()), 0);
    p.plat.advance(wholeflight);
    p.plat.settle();
    p.plat.onpresent = nullptr;
    run.dump = readbytes(strokedumpname);
    return run;
}

bool inked(const picture& pic, int32_t w, int32_t h, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < w && y < h && pic[size_t(y) * w + x] != colourwhite;
}

// The far frame is frame 0 moved 300 pixels right and down, pixel for
// pixel, and no ink of frame 0 is lost off the canvas by the move.
void expectmoved(const picture& frame0, const picture& far, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            bool source = x >= 300 && y >= 300;
            uint32_t want = source ? frame0[size_t(y - 300) * w + x - 300] : colourwhite;
            ASSERT_EQ(far[size_t(y) * w + x], want) << x << "," << y;
            if (!source) {
                ASSERT_FALSE(inked(frame0, w, h, x + 300, y + 300)) << "lost at " << x << "," << y;
            }
        }
}

}  // namespace

TEST(flight, frameZeroIsTheOutlineAtItsLayoutPlace) {
    // The fixture's stroke (0,64) (127,64) as a one-byte character in a
    // 16 x 16 box, 8 pixels wide: the centre line from (0,8) to (15.875,8),
    // then the outline 4 pixels below and above it with square ends, the
    // points rounded to the nearest pixel (x 0 and 16; y 4, 8 and 12). Each
    // point of the lines between them is stamped with the thin brush: the
    // pixel, its left and right neighbours and the one below it.
    const char* const want[] = {
        "....................",  //
        "....................",  //
        "....................",  //
        "....................",  //
        "##################..",  // y = 4: the upper side
        "##################..",  //
        "##.............###..",  //
        "##.............###..",  //
        "##################..",  // y = 8: the centre line
        "##################..",  //
        "##.............###..",  //
        "##.............###..",  //
        "##################..",  // y = 12: the lower side
        "#################...",  //
        "....................",  //
        "....................",  //
    };
    constexpr int32_t w = 20, h = 16;
    testprogram p(w, h);
    tempdir dir;
    workdir in(dir.path);
    p.window().drawing.font = &flightfixture();
    flightrun run = flyline(p, "\x01\r\n8,16");
    ASSERT_EQ(run.frames.size(), flightpresents);
    const picture& frame0 = run.kept[laidout];
    std::string got;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint32_t c = frame0[size_t(y) * w + x];
            got += c == colourblack ? '#' : c == colourwhite ? '.' : '?';
        }
        got += '\n';
    }
    std::string expected;
    for (const char* row : want) expected += std::string(row) + '\n';
    EXPECT_EQ(got, expected);
}

TEST(flight, runsEveryPhaseAndPutsThePictureBack) {
    constexpr int32_t w = 440, h = 380;
    testprogram p(w, h);
    tempdir dir;
    workdir in(dir.path);
    p.window().drawing.font = &flightfixture();
    picture before = canvaspicture(p.canvas());

    flightrun run = flyline(p, std::string(kouShi) + "\r\n6,60");
    ASSERT_EQ(run.frames.size(), flightpresents);
    EXPECT_FALSE(p.window().flight.flightbusy);
    EXPECT_EQ(canvaspicture(p.canvas()), before);
    ASSERT_EQ(p.window().flight.stores.flightcount, 4);

    // Frame 0 is shown laid out and again as the first frame out (its
    // pixels: flight.frameZeroIsTheOutlineAtItsLayoutPlace).
    const picture& frame0 = run.kept[laidout];
    EXPECT_EQ(run.frames[outfirst], run.frames[laidout]);

    // The outlines cover the glyphs: every glyph pixel, or one next to it
    // (the glyphs truncate where the outlines round), has outline above and
    // below it, or left and right of it, within the stroke width.
    const picture& text = run.kept[textshown];
    auto covered = [&](int32_t x, int32_t y) {
        bool up = false, down = false, left = false, right = false;
        for (int32_t d = 1; d <= 8; d++) {
            up |= inked(frame0, w, h, x, y - d);
            down |= inked(frame0, w, h, x, y + d);
            left |= inked(frame0, w, h, x - d, y);
            right |= inked(frame0, w, h, x + d, y);
        }
        return (up && down) || (left && right);
    };
    int32_t glyphpixels = 0;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            if (!inked(text, w, h, x, y)) continue;
            glyphpixels++;
            EXPECT_TRUE(covered(x, y) || covered(x, y + 1) || covered(x, y - 1) ||
                        covered(x + 1, y) || covered(x - 1, y))
                << "glyph pixel " << x << "," << y;
        }
    EXPECT_GT(glyphpixels, 150);

    // Frame 999 is frame 0 moved 300 pixels right and down, exactly.
    expectmoved(frame0, run.kept[outlast], w, h);

    // The flight back is the flight out in reverse, frame for frame.
    for (size_t i = 0; i < 1000; i++)
        ASSERT_EQ(run.frames[backfirst + i], run.frames[outlast - i]) << "frame back " << i;

    // A second flight of the same text and settings is the same flight.
    std::string lines = run.dump;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'),
              p.window().flight.stores.flightstrokes[0].npath +
                  p.window().flight.stores.flightstrokes[1].npath +
                  p.window().flight.stores.flightstrokes[2].npath +
                  p.window().flight.stores.flightstrokes[3].npath);
    flightrun again = flyline(p, std::string(kouShi) + "\r\n6,60");
    EXPECT_TRUE(again.frames == run.frames);
    EXPECT_EQ(again.dump, run.dump);
    EXPECT_EQ(canvaspicture(p.canvas()), before);
}

TEST(flight, aSecondStartWhileFlyingStartsNothing) {
    testprogram p(320, 240);
    tempdir dir;
    workdir in(dir.path);
    p.window().drawing.font = &flightfixture();
    int64_t shown = 0;
    p.plat.onpresent = [&](const uint32_t*, int32_t, int32_t) { shown++; };
    std::string first = std::string(yi) + "\r\n10,100";
    startflight(p.window(), p.window().flight, first.c_str(), int32_t(first.size()), 0);
    p.plat.advance(7000);
    EXPECT_TRUE(p.window().flight.flightbusy);
    std::string second = "\xbf\xda\r\n30,50";
    startflight(p.window(), p.window().flight, second.c_str(), int32_t(second.size()), 0);
    p.plat.settle();
    // The press stores its settings all the same.
    EXPECT_EQ(p.window().set.flightcharwidth, 50);
    EXPECT_EQ(p.window().set.flightstrokewidth, 30.0);
    p.plat.advance(wholeflight);
    p.plat.settle();
    p.plat.onpresent = nullptr;
    EXPECT_FALSE(p.window().flight.flightbusy);
    EXPECT_EQ(shown, int64_t(flightpresents));
    // The dump is the first flight's: 一 in a 100-pixel box.
    EXPECT_EQ(readbytes(strokedumpname).substr(0, 5), "6,48\n");
    EXPECT_EQ(p.window().flight.stores.flightcount, 1);
}

TEST(flight, aResizeOrAShutdownDuringTheFlightLeavesTheRightPicture) {
    tempdir dir;
    workdir in(dir.path);
    // A resize while flying out: the flight goes on in the new canvas and
    // ends with the picture the resize laid out.
    {
        testprogram p(320, 240);
        startflight(p.window(), p.window().flight, yi, 2, 0);
        p.plat.advance(15000);
        p.dialog.onsize(400, 300);
        picture resized = canvaspicture(p.canvas());
        p.plat.advance(wholeflight);
        p.plat.settle();
        EXPECT_FALSE(p.window().flight.flightbusy);
        EXPECT_EQ(canvaspicture(p.canvas()), resized);
    }
    // The program ends while flying: the flight stops and puts the picture back.
    testprogram p(320, 240);
    picture before = canvaspicture(p.canvas());
    startflight(p.window(), p.window().flight, yi, 2, 0);
    p.plat.advance(15000);
    p.plat.shutdown();
    EXPECT_FALSE(p.window().flight.flightbusy);
    EXPECT_EQ(canvaspicture(p.canvas()), before);
}

TEST(flight, badParametersStillRunEveryPhase) {
    constexpr int32_t w = 320, h = 240;
    testprogram p(w, h);
    tempdir dir;
    workdir in(dir.path);
    p.window().drawing.font = &flightfixture();
    picture before = canvaspicture(p.canvas());
    struct badcase {
        const char* params;
        bool records;  // the sizes are accepted
    } cases[] = {
        {"10,1", false},     {"10,5001", false},        {"10,100,1", false}, {"10,100,6000", false},
        {"10,-7", false},    {"10,99999999999", false}, {"0,100", true},     {"-5,100", true},
        {"1e308,100", true}, {"nan,100", true},         {"inf,100", true},   {"-inf,100", true},
    };
    for (const badcase& c : cases) {
        std::filesystem::remove(strokedumpname);
        size_t shown = 0;
        bool white = true;
        p.plat.onpresent = [&](const uint32_t* s, int32_t fw, int32_t fh) {
            if (shown++ == textshown)
                for (size_t i = 0; i < size_t(fw) * fh; i++) white &= s[i] == colourwhite;
        };
        std::string line = std::string(kouShi) + "\xb0\r\n" + c.params;
        startflight(p.window(), p.window().flight, line.c_str(), int32_t(line.size()), 0);
        p.plat.advance(wholeflight);
        p.plat.settle();
        p.plat.onpresent = nullptr;
        EXPECT_FALSE(p.window().flight.flightbusy) << c.params;
        EXPECT_EQ(shown, flightpresents) << c.params;
        EXPECT_EQ(canvaspicture(p.canvas()), before) << c.params;
        EXPECT_EQ(white, !c.records) << c.params;
        EXPECT_EQ(p.window().flight.stores.flightcount, c.records ? 4 : 0) << c.params;
        EXPECT_EQ(std::filesystem::exists(strokedumpname), c.records) << c.params;
        std::string dump = c.records ? readbytes(strokedumpname) : "";
        EXPECT_EQ(dump.find_first_of("ni"), std::string::npos)
            << c.params << ": not a number in the dump";
    }
}

TEST(flight, theBrushStyleFliesFilledStrokesOverTheSamePathsAndComesBack) {
    constexpr int32_t w = 440, h = 380;
    testprogram p(w, h);
    tempdir dir;
    workdir in(dir.path);
    picture before = canvaspicture(p.canvas());
    const std::string line = utf8togbk("永和 A", badbytes::drop) + "\r\n6,60";
    p.window().set.fontnumber = 1;
    flightrun one = flyline(p, line);
    p.window().set.fontnumber = brushstyle;
    flightrun brush = flyline(p, line);
    ASSERT_EQ(brush.frames.size(), flightpresents);
    EXPECT_EQ(canvaspicture(p.canvas()), before);
    // The same records: the same dump.
    EXPECT_FALSE(brush.dump.empty());
    EXPECT_EQ(brush.dump, one.dump);
    EXPECT_NE(brush.frames[laidout], one.frames[laidout]);

    // The text is shown in the brush style, antialiased, and frame 0 fills
    // the pieces where the characters were: the same picture but for the
    // odd edge pixel.
    auto ink = [](uint32_t c) { return 255 - int32_t(c >> 8 & 0xFF); };
    const picture &text = brush.kept[textshown], &frame0 = brush.kept[laidout];
    int32_t grey = 0, inked = 0, changed = 0;
    for (size_t i = 0; i < text.size(); i++) {
        int32_t a = ink(text[i]), b = ink(frame0[i]);
        grey += a > 0 && a < 255;
        inked += a > 127;
        changed += std::abs(a - b) > 64;
    }
    EXPECT_GT(grey, 200);
    EXPECT_GT(inked, 1000);
    EXPECT_LT(changed, inked / 100);

    // Frame 999 is frame 0 moved 300 pixels right and down, exactly; the
    // flight back is the flight out in reverse.
    expectmoved(frame0, brush.kept[outlast], w, h);
    for (size_t i = 0; i < 1000; i++)
        ASSERT_EQ(brush.frames[backfirst + i], brush.frames[outlast - i]) << "frame back " << i;
    flightrun again = flyline(p, line);
    EXPECT_TRUE(again.frames == brush.frames);
}

TEST(flight, theMostComplexFullLineFliesAndComesBack) {
    // 39 of the built-in font's glyph with the most path points, then a lone
    // lead byte: 79 bytes.
    testprogram p(320, 240);
    tempdir dir;
    workdir in(dir.path);
    std::string line;
    for (int i = 0; i < 39; i++) line += "\xa1\xf1";
    line += "\xb0";
    picture before = canvaspicture(p.canvas());
    startflight(p.window(), p.window().flight, line.c_str(), int32_t(line.size()), 0);
    EXPECT_EQ(strlen(p.window().flight.flighttext), 79u);
    p.plat.advance(wholeflight);
    p.plat.settle();
    EXPECT_FALSE(p.window().flight.flightbusy);
    EXPECT_GT(p.window().flight.stores.flightcount, 39 * 20);
    EXPECT_EQ(canvaspicture(p.canvas()), before);
}

TEST(flight, startReadsTheCursorLineAndTheParameterLine) {
    idledesktop desk;
    amybitmapwin win(desk);  // no thread starts: only the reading
    std::string longline(85, 'x');
    struct press {
        std::string text;
        int32_t cursor;
        std::string flown;
        double strokewidth;
        int32_t width, height;
    } presses[] = {
        {"ab\r\n30,150,100", 0, "ab", 30, 150, 100},
        {"ab\r\n30,150", 1, "ab", 30, 150, 150},
        {"ab\r\n30", 2, "ab", 30, 200, 200},
        {"ab\r\nthirty", 0, "ab", 20, 200, 200},
        {"ab\r\n", 0, "ab", 20, 200, 200},
        {"ab", 0, "ab", 20, 200, 200},
        {"", 0, "", 20, 200, 200},
        // The cursor's line from its start; empty lines before the numbers.
        {"ab\r\ncd\r\n\r\n7,8", 5, "cd", 7, 8, 8},
        {"ab\r\n\r\n5", 4, "", 5, 200, 200},
        // scanf's rules: space before a number, but not before a comma.
        {"ab\r\n30, 150", 0, "ab", 30, 150, 150},
        {"ab\r\n30 ,150", 0, "ab", 30, 200, 200},
        {"ab\n2.5,40,0", 0, "ab", 2.5, 40, 0},
        {"ab\r\n1e308,99999999999,-99999999999", 0, "ab", 1e308, INT32_MAX, INT32_MIN},
        // A line longer than 79 bytes: its first 79 fly, the rest is read
        // as the parameter line.
        {longline + "\r\n30", 0, std::string(79, 'x'), 20, 200, 200},
        {std::string(79, 'x') + "30,150,100", 3, std::string(79, 'x'), 30, 150, 100},
        // A cursor on its line's break (where End, Up and typing leave it)
        // flies that line, and the parameters come from the line below.
        {"ab\r\ncd", 3, "ab", 20, 200, 200},
        {"ab\r\n30,150", 3, "ab", 30, 150, 150},
        {"ab\r\n30,150", 2, "ab", 30, 150, 150},
        {"x\r\nab\r\n30", 6, "ab", 30, 200, 200},
        {"\r\n\r\n5", 1, "", 5, 200, 200},
        // A cursor beyond the text counts as its end.
        {"ab\r\ncd", 99, "cd", 20, 200, 200},
        {"ab\r\ncd", -4, "ab", 20, 200, 200},
    };
    for (const press& k : presses) {
        startflight(win, win.flight, k.text.c_str(), int32_t(k.text.size()), k.cursor);
        EXPECT_EQ(std::string(win.flight.flighttext), k.flown) << k.text;
        EXPECT_EQ(win.set.flightstrokewidth, k.strokewidth) << k.text;
        EXPECT_EQ(win.set.flightcharwidth, k.width) << k.text;
        EXPECT_EQ(win.set.flightcharheight, k.height) << k.text;
    }
    // A null text is empty; a length stops the text before its zero.
    startflight(win, win.flight, nullptr, 10, 3);
    EXPECT_STREQ(win.flight.flighttext, "");
    startflight(win, win.flight, "ab\r\n30,150", 6, 0);
    EXPECT_EQ(win.set.flightstrokewidth, 30.0);
    EXPECT_EQ(win.set.flightcharwidth, 200);
}

TEST(flightmotion, randomDrawsAndTheFirstStepOfAWalk) {
    flightrandom g;
    EXPECT_EQ(g.next(), 41);
    EXPECT_EQ(g.next(), 18467);
    EXPECT_EQ(g.next(), 6334);

    settings set;
    flightstores st;
    ASSERT_TRUE(st.reserve());
    addglyphstrokes(flightfixture(), st, set, 0, 0xBBD2, 200, 200);
    ASSERT_EQ(st.flightcount, 1);
    flightstroke& r = st.flightstrokes[0];
    double cx = r.centrex, cy = r.centrey;
    flightrandom random;
    starttrack(r, random);
    // No rest (41), heading from 18467, depth from 6334.
    EXPECT_EQ(r.trackx[0], cx);
    EXPECT_EQ(r.trackz[0], 0);
    EXPECT_NEAR(r.trackx[1], cx - 1.8425, 1e-4);
    EXPECT_NEAR(r.tracky[1], cy - 0.7779, 1e-4);
    EXPECT_NEAR(r.trackz[1], 0.0193, 1e-4);
    for (int32_t t = 2; t < flightframes; t++)
        ASSERT_NEAR(std::hypot(r.trackx[t] - r.trackx[t - 1], r.tracky[t] - r.tracky[t - 1]), 2,
                    1e-9);
    for (double* a : {r.spin, r.yaw, r.pitch}) {
        for (int32_t t = 0; t < turnstartframe; t++) ASSERT_EQ(a[t], 0);
        EXPECT_LE(std::fabs(a[turnstartframe]), 10 * 3.1416 / 180);
        EXPECT_NEAR(a[999] - a[998], a[turnstartframe], 1e-12);
    }

    // Blended: frame 0 at home, frame 999 exactly at the far place, upright.
    jointrack(r, random, 300, 300);
    joinangles(r, random);
    EXPECT_EQ(r.trackx[0], cx);
    EXPECT_EQ(r.tracky[0], cy);
    EXPECT_EQ(r.trackx[999], cx + 300);
    EXPECT_EQ(r.tracky[999], cy + 300);
    for (double* a : {r.trackz, r.spin, r.yaw, r.pitch}) {
        EXPECT_EQ(a[0], 0);
        EXPECT_EQ(a[999], 0);
    }
}

namespace {

// A record of two path points with tracks of its own.
struct testrecord {
    std::vector<double> track = std::vector<double>(trackdoubles, 0.0);
    double px[3] = {1, -1, 0};
    double py[3] = {0, 0, 9};
    flightstroke r;
    explicit testrecord(int32_t npath) {
        r.npath = npath;
        r.pathx = px;
        r.pathy = py;
        r.trackx = track.data();
        r.tracky = r.trackx + flightframes;
        r.trackz = r.tracky + flightframes;
        r.spin = r.trackz + flightframes;
        r.yaw = r.spin + flightframes;
        r.pitch = r.yaw + flightframes;
    }
    void place(int32_t t, double x, double y, double z, double spin, double yaw, double pitch) {
        r.trackx[t] = x;
        r.tracky[t] = y;
        r.trackz[t] = z;
        r.spin[t] = spin;
        r.yaw[t] = yaw;
        r.pitch[t] = pitch;
        r.frame = t;
    }
};

std::string art(const mybitmap& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::string s;
    for (int32_t y = y0; y < y1; y++) {
        for (int32_t x = x0; x < x1; x++) s += c.rows[y][x] == colourwhite ? '.' : '#';
        s += '\n';
    }
    return s;
}

}  // namespace

TEST(flightmotion, spinTurnsClockwiseAndYawShowsTheStrokeEdgeOn) {
    const double quarter = std::acos(0.0);
    double qx, qy;
    // Spin pi/2: (1, 0) lands one pixel below the centre.
    testrecord s(2);
    s.place(5, 50, 60, 0, quarter, 0, 0);
    flightpoint(s.r, 5, 1, 0, qx, qy);
    EXPECT_NEAR(qx, 50, 1e-12);
    EXPECT_NEAR(qy, 61, 1e-12);
    mybitmap c(100, 100);
    drawforward(c, s.r);
    EXPECT_EQ(s.r.frame, 6);
    EXPECT_EQ(art(c, 47, 57, 54, 64),
              ".......\n"
              ".......\n"
              "..###..\n"
              "..###..\n"
              "..###..\n"
              "...#...\n"
              ".......\n");

    // Yaw pi/2: every point at x = X + Z, whatever its own x.
    testrecord y(3);
    y.place(5, 50, 60, 7, 0, quarter, 0);
    for (int32_t k = 0; k < 3; k++) {
        flightpoint(y.r, 5, y.px[k], y.py[k], qx, qy);
        EXPECT_NEAR(qx, 57, 1e-12);
        EXPECT_NEAR(qy, 60 + y.py[k], 1e-12);
    }
    c.clearwhite();
    drawbackward(c, y.r);
    EXPECT_EQ(y.r.frame, 4);
    for (int32_t row = 0; row < 100; row++)
        for (int32_t col = 0; col < 100; col++)
            if (c.rows[row][col] != colourwhite) {
                EXPECT_NEAR(col, 57, 1) << col << "," << row;
            }
    EXPECT_NE(c.rows[69][57], colourwhite);
}

TEST(flightmotion, aRecordOutsideTheFramesDrawsNothing) {
    mybitmap c(100, 100);
    for (int32_t t : {-1, 1000}) {
        testrecord r(2);
        r.place(0, 50, 50, 0, 0, 0, 0);
        r.r.frame = t;
        drawforward(c, r.r);
        EXPECT_EQ(r.r.frame, t);
        drawbackward(c, r.r);
        EXPECT_EQ(r.r.frame, t);
        for (int32_t i = 0; i < 100 * 100; i++) ASSERT_EQ(c.pixels[i], colourwhite) << t;
    }
}

// The phases' lengths in program time, written out as numbers here rather
// than taken from the constants the flight itself uses: the text 5 s, the
// laid-out outlines 5 s, every frame 10 ms, 10 s at the far place, 5 s home.
TEST(flight, phasesLastTheirTimes) {
    tempdir dir;
    workdir in(dir.path);
    testprogram p(240, 160);
    std::vector<int64_t> shown;
    p.plat.onpresent = [&](const uint32_t*, int32_t, int32_t) { shown.push_back(p.plat.now()); };
    startflight(p.window(), p.window().flight, kouShi, 4, 0);
    p.plat.settle();
    p.plat.advance(44999);
    EXPECT_TRUE(p.window().flight.flightbusy.load());  // the 5 s home not over yet
    p.plat.advance(1);
    p.plat.settle();
    EXPECT_FALSE(p.window().flight.flightbusy.load());
    p.plat.onpresent = nullptr;
    ASSERT_EQ(shown.size(), flightpresents);
    EXPECT_EQ(shown[textshown], 0);
    EXPECT_EQ(shown[laidout], 5000);
    for (size_t f = 0; f < 1000; f++) {
        ASSERT_EQ(shown[outfirst + f], 10000 + 10 * int64_t(f)) << "out frame " << f;
        ASSERT_EQ(shown[backfirst + f], 30000 + 10 * int64_t(f)) << "back frame " << f;
    }
}

// Text typed while a flight runs, in each of its phases up to the last
// pause at home, is on the canvas once the flight has put the picture back,
// as if it had been typed without a flight.
TEST(flight, whatIsTypedWhileItFliesIsShownWhenItEnds) {
    tempdir dir;
    workdir in(dir.path);
    testprogram flown(480, 360), still(480, 360);
    auto type = [](testprogram& p, const char* s) {
        for (; *s; s++) p.window().onchar(uint8_t(*s), 1, 0);
        p.plat.settle();
    };
    for (testprogram* p : {&flown, &still}) {
        holdcanvas hold(p->window().lock);
        p->dialog.inputmethod()->setmode(modeenglish);
        p->dialog.inputmethod()->fullwidth = false;
        p->dialog.inputmethod()->draw();
    }
    startflight(flown.window(), flown.window().flight, yi, 2, 0);
    const struct {
        int64_t at;  // program time since the start
        const char* typed;
    } typing[] = {
        {3000, "text "}, {15000, "out "}, {25000, "far "}, {35000, "back "}, {44990, "home"}};
    int64_t now = 0;
    for (const auto& t : typing) {
        flown.plat.advance(t.at - now);
        now = t.at;
        ASSERT_TRUE(flown.window().flight.flightbusy) << t.at;
        type(flown, t.typed);
        type(still, t.typed);
    }
    flown.plat.advance(wholeflight);
    flown.plat.settle();
    EXPECT_FALSE(flown.window().flight.flightbusy);
    // The flight's end draws the editor and the input line whole, as a
    // redraw does (typing draws only what it changed).
    {
        holdcanvas hold(still.window().lock);
        still.window().editor->draw();
        still.dialog.inputmethod()->draw();
    }
    EXPECT_EQ(firstdifference(flown.canvas(), still.canvas()), "");
}

// Escape in any phase ends the flight before its next frame and puts the
// picture from before it back; Escape without a flight stops nothing later.
TEST(flight, escapeEndsTheFlightWithinAFrameAndPutsThePictureBack) {
    tempdir dir;
    workdir in(dir.path);
    for (int64_t at : {2000, 7000, 15000, 25000, 35000, 42000}) {
        testprogram p(320, 240);
        picture before = canvaspicture(p.canvas());
        size_t shown = 0;
        p.plat.onpresent = [&](const uint32_t*, int32_t, int32_t) { shown++; };
        startflight(p.window(), p.window().flight, yi, 2, 0);
        p.plat.advance(at);
        ASSERT_TRUE(p.window().flight.flightbusy) << at;
        size_t then = shown;
        p.window().onkeydown(vkescape, 1, 1, 0);
        p.plat.advance(10);
        p.plat.settle();
        EXPECT_FALSE(p.window().flight.flightbusy) << at;
        EXPECT_LE(shown, then + 1) << at;
        EXPECT_EQ(canvaspicture(p.canvas()), before) << at;
        p.plat.onpresent = nullptr;
    }
    testprogram p(320, 240);
    p.window().onkeydown(vkescape, 1, 1, 0);
    startflight(p.window(), p.window().flight, yi, 2, 0);
    p.plat.advance(44990);
    EXPECT_TRUE(p.window().flight.flightbusy);
    p.plat.advance(wholeflight);
    p.plat.settle();
    EXPECT_FALSE(p.window().flight.flightbusy);
}
