/*
 * Checks how a line of GBK text is placed in character boxes, from two sides: the stroke records
 * and dump file that layoutflight produces, and the pixels that drawflighttext puts on a canvas.
 * Both calls read the same width and height settings, so a test sets the sizes first and then lays
 * out or draws. Layout fills the fixture's stores, whereas drawing takes only font, canvas and
 * settings and is judged by turning the canvas into text. The later tests cover the dump file
 * itself: a write that fails, a path chosen by the caller and a link in its place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/mybitmap.h"
#include "flighttesting.h"
#include "fly/flightstroke.h"
#include "fly/layout.h"
#include "font/font.h"
#include "font/settings.h"
#include "testprogram.h"

namespace {

// Any pixel that is not white becomes '#', whatever its colour. Two canvases of the same size give
// strings of equal length, so the same index means the same pixel in both.
std::string art(const mybitmap& c) {
    std::string s;
    for (int32_t y = 0; y < c.height; y++) {
        for (int32_t x = 0; x < c.width; x++) s += c.rows[y][x] == colourwhite ? '.' : '#';
        s += '\n';
    }
    return s;
}

// The folder is declared before the workdir built from its path, and members are destroyed in
// reverse, so the workdir ends while the folder object still exists. The 32 by 16 canvas holds
// exactly two 16-pixel boxes side by side.
class flightlayout : public flightstorestest {
  protected:
    tempdir dir;
    workdir in{dir.path};
    mybitmap canvas{32, 16};
    // A height of 0 makes the box as high as it is wide; the box test below expects this of its
    // "AA" row.
    void sizes(int32_t w, int32_t h) {
        flightcharwidth = w;
        flightcharheight = h;
    }
};

}  // namespace

TEST_F(flightlayout, dumpOfYiWithTheDefaultSettings) {
    layoutflight("\xd2\xbb");
    // The outline runs 10 above and 10 below the stroke's line at y 96.875, and its last point
    // repeats the first, so it is closed.
    EXPECT_EQ(readbytes(strokedumpname),
              "12,96\n"
              "185.937500,96.875000\n"
              "185.937500,106.875000\n"
              "128.125000,106.875000\n"
              "70.312500,106.875000\n"
              "12.500000,106.875000\n"
              "12.500000,86.875000\n"
              "70.312500,86.875000\n"
              "128.125000,86.875000\n"
              "185.937500,86.875000\n"
              "185.937500,96.875000\n");
    ASSERT_EQ(flightcount, 1);
    // This is the mean x of eleven points, the ten outline points in the dump and the stroke's
    // start at 12.5: 1178.125 / 11 = 107.10227.
    EXPECT_NEAR(flightstrokes[0].centrex, 107.102272727, 1e-8);
    EXPECT_EQ(flightstrokes[0].centrey, 96.875);
}

TEST_F(flightlayout, boxesFollowEachOtherAlongTheTop) {
    struct line {
        const char* text;
        int32_t width, height;
        // There is one entry per stroke record, so an A alone gives four. One-byte characters
        // advance by half a box and two-byte ones by a full box: 一, space, 一 at width 200 puts the
        // second 一 at 200 + 100 = 300. The half is cut to a whole number, so width 101 advances by
        // 50.
        std::vector<double> origins;  // of the records, in order
    } lines[] = {
        {"A\xd2\xbb", 200, 200, {0, 0, 0, 0, 100}},
        {"\xd2\xbb \xd2\xbb", 200, 200, {0, 300}},
        {"!\xca\xae", 200, 200, {0, 0, 100, 100}},
        {"AA", 101, 0, {0, 0, 0, 0, 50, 50, 50, 50}},
        {"\xd2\xbb\xb0", 200, 200, {0}},  // a lone lead byte ends the line
        {"\xb0\xd2\xbb", 200, 200, {}},   // B0 D2 is no glyph, BB is a lone lead
        {"\x7f~\xd2\xbb", 200, 200, {200}},
        {"\xa1\xa1\xd2\xbb", 200, 200, {200}},  // the ideographic space: no glyph, a full box
        // Four-byte characters (©, 😀): no glyph, a full box each.
        {"\x81\x30\x84\x38\x94\x39\xFC\x36\xd2\xbb", 200, 200, {400}},
    };
    for (const line& l : lines) {
        // Emptying the stores makes the records counted below belong to this row's text alone.
        resetflightstores();
        sizes(l.width, l.height);
        layoutflight(l.text);
        std::vector<double> origins;
        for (int32_t i = 0; i < flightcount; i++) {
            origins.push_back(flightstrokes[i].originx);
            EXPECT_EQ(flightstrokes[i].boxwidth, l.width) << l.text;
            EXPECT_EQ(flightstrokes[i].boxheight, l.height ? l.height : l.width) << l.text;
        }
        EXPECT_EQ(origins, l.origins) << l.text;
    }
}

TEST_F(flightlayout, rejectedSizesPlaceNothingAndKeepTheOldDump) {
    // Known contents are planted so that the check after the loop can tell an untouched dump from
    // one rewritten or emptied by a rejected layout.
    std::ofstream(strokedumpname) << "1,2\n";
    canvas.clearwhite();
    const std::string blank = art(canvas);
    for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{
             {1, 0}, {5001, 0}, {200, 1}, {200, 5001}, {-200, 0}, {INT32_MIN, INT32_MIN}}) {
        sizes(w, h);
        layoutflight("\xd2\xbb\xca\xae");
        EXPECT_EQ(flightcount, 0) << w << "x" << h;
        canvas.clearwhite();
        drawflighttext(canvas, "\xd2\xbb\xca\xae");
        EXPECT_EQ(art(canvas), blank) << w << "x" << h;
    }
    EXPECT_EQ(readbytes(strokedumpname), "1,2\n");
    // The largest accepted boxes.
    sizes(5000, 2);
    // Width 5000 and height 2 sit just inside the limits, since the loop above saw 5001 and 1
    // refused.
    layoutflight("\xd2\xbb");
    EXPECT_EQ(flightcount, 1);
}

TEST_F(flightlayout, textIsDrawnByThePlacement) {
    sizes(16, 0);
    canvas.clearwhite();
    drawflighttext(canvas, "\xd2\xbb\xca\xae");
    // Both horizontal strokes land on row 7. The first box covers columns 0 to 15 and the second
    // 16 to 31, where the upright of 十 falls on column 23.
    EXPECT_EQ(art(canvas),
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".##############.################\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n"
              ".......................#........\n");
    // Kept until the end of the test, where the thick drawing is compared with it.
    std::string thin = art(canvas);
    // The ideographic space has no glyph: its box stays blank and 一 follows
    // in the next one.
    canvas.clearwhite();
    drawflighttext(canvas, "\xa1\xa1\xd2\xbb");
    const std::string blankrow(32, '.');
    // Row 7 starts with 17 white columns: the 16 of the empty box and the one-column margin that 一
    // has in its own box.
    std::string spaced;
    for (int32_t y = 0; y < 16; y++)
        spaced += (y == 7 ? ".................##############." : blankrow) + "\n";
    EXPECT_EQ(art(canvas), spaced);
    // So has a four-byte character (©): it flies nothing and keeps its box.
    canvas.clearwhite();
    drawflighttext(canvas, "\x81\x30\x84\x38\xd2\xbb");
    EXPECT_EQ(art(canvas), spaced);
    // In the built-in font, a further hanzi (個, GBK 82 80) is drawn from
    // the further hanzi's font, thin and thick.
    for (int32_t t : {1, 4}) {
        // The global function is named with :: because the fixture's wrapper of the same name
        // passes the fixture font.
        canvas.clearwhite();
        canvas.thickness = t;
        ::drawflighttext(builtinfont(), canvas, set, "\x82\x80");
        std::string further = art(canvas);
        EXPECT_GT(std::count(further.begin(), further.end(), '#'), 10) << t;
    }
    canvas.thickness = 1;
    // With a thick pen the same strokes are drawn with the brush.
    canvas.clearwhite();
    drawflighttext(canvas, "\xd2\xbb\xca\xae");
    canvas.clearwhite();
    canvas.thickness = 4;
    drawflighttext(canvas, "\xd2\xbb\xca\xae");
    std::string thick = art(canvas);
    // The brush may add pixels but must not lose one that the thin pen set; the strict count
    // afterwards rules out an identical picture.
    for (size_t i = 0; i < thin.size(); i++)
        if (thin[i] == '#') {
            EXPECT_EQ(thick[i], '#') << i;
        }
    EXPECT_GT(std::count(thick.begin(), thick.end(), '#'),
              std::count(thin.begin(), thin.end(), '#'));
}

TEST_F(flightlayout, aDumpThatCannotBeWrittenLeavesTheRecords) {
    // A directory under the dump's name makes the write fail, while the record must still be there
    // afterwards.
    std::filesystem::create_directory(strokedumpname);
    layoutflight("\xd2\xbb");
    EXPECT_EQ(flightcount, 1);
    EXPECT_TRUE(std::filesystem::is_directory(strokedumpname));
    EXPECT_FALSE(writestrokedump((dir.path / "no" / "such" / "dir").c_str()));
}

TEST_F(flightlayout, theDumpGoesWhereTheProgramSaysThroughARenameNeverThroughALink) {
    std::string state = dir / "state/quillarc";
    // The calls below use ::layoutflight because the fixture's wrapper fixes the dump path to
    // strokedumpname.
    std::string dump = state + "/temp.txt";
    ::layoutflight(font, stores, set, "\xd2\xbb", dump);
    EXPECT_EQ(flightcount, 1);
    EXPECT_FALSE(std::filesystem::exists(strokedumpname));  // not in the working folder
    // The mask leaves just the read, write and search bits, so the folder must be open to its
    // owner and closed to group and others.
    EXPECT_EQ(std::filesystem::status(state).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::string written = readbytes(dump);
    EXPECT_GT(std::count(written.begin(), written.end(), '\n'), 2) << written;
    // A link planted where the dump goes is replaced, its target untouched.
    writebytes(dir / "private.txt", "mine");
    // The old dump has to go first, as create_symlink fails on a name that already exists.
    std::filesystem::remove(dump);
    std::filesystem::create_symlink(dir / "private.txt", dump);
    // Starting from empty stores lets the second dump be compared byte for byte with the first.
    resetflightstores();
    ::layoutflight(font, stores, set, "\xd2\xbb", dump);
    EXPECT_EQ(readbytes(dir / "private.txt"), "mine");
    EXPECT_FALSE(std::filesystem::is_symlink(dump));
    EXPECT_EQ(readbytes(dump), written);
    EXPECT_EQ(std::filesystem::directory_iterator(state)->path().filename(), "temp.txt");
    // No dump asked for: none written.
    std::filesystem::remove(dump);
    ::layoutflight(font, stores, set, "\xd2\xbb", "");
    EXPECT_FALSE(std::filesystem::exists(dump));
}
