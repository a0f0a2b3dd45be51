#include "ime/digiselview.h"

#include <gtest/gtest.h>

#include <string>

#include "testprogram.h"

namespace {

// Hears the evchar bytes the canvas window offers its views, ahead of them.
struct recorder final : amyview {
    std::string bytes;
    bool onevent(int32_t type, int32_t a, int32_t, int32_t, int32_t, int32_t) override {
        if (type == evchar) bytes += char(a & 0xFF);
        return false;
    }
    void draw() override {}
};

struct selectortest : ::testing::Test {
    testprogram p{640, 400};
    recorder heard;
    digiselview low{0, 5};
    digiselview high{6, 9};
    // The input method's flag, shared by both selectors.
    bool candidatesshown = false;

    selectortest() {
        low.window = high.window = &p.window();
        low.candidatesshown = high.candidatesshown = &candidatesshown;
        amybitmapwin& w = p.window();
        for (int32_t i = w.viewcount; i > 0; i--) w.views[i] = w.views[i - 1];
        w.views[0] = &heard;
        w.viewcount++;
        low.port = viewport(&w.drawing, 100, 300, 299, 362);
        high.port = viewport(&w.drawing, 300, 300, 499, 362);
    }
    void set(digiselview& s, char digit, const std::string& bytes) {
        s.setitem(digit, bytes.data(), int32_t(bytes.size()));
    }
    // The selector's text with each candidate in brackets.
    static std::string shown(const digiselview& s) {
        std::string t;
        for (int32_t d = s.first; d <= s.last; d++)
            t += char('0' + d) + ("[" + std::string(s.item(d), size_t(s.itemlengths[d])) + "]");
        EXPECT_EQ(t.size() - 2 * (s.last - s.first + 1), strlen(s.text));
        return t;
    }
    bool click(digiselview& s, int32_t x, int32_t y) {
        return s.onevent(evclick, s.port.left + x, s.port.top + y, 1, 0, 0);
    }
};

const std::string zhong = "\xd6\xd0";  // 中

}  // namespace

TEST_F(selectortest, setitemPutsCandidatesBehindTheirLabels) {
    EXPECT_EQ(std::string(low.text), "012345");
    EXPECT_EQ(std::string(high.text), "6789");
    set(low, '2', zhong + "khk ");
    set(low, '0', "ab");
    EXPECT_EQ(std::string(low.text), "0ab12" + zhong + "khk 345");
    set(low, '2', "x");  // replaced, the rest moves back
    set(low, '5', zhong);
    EXPECT_EQ(shown(low), "0[ab]1[]2[x]3[]4[]5[" + zhong + "]");
    // Digits outside the selector's own are ignored.
    set(low, '7', "zz");
    set(high, '3', "zz");
    set(high, ':', "zz");
    EXPECT_EQ(std::string(high.text), "6789");
    low.reset();
    EXPECT_EQ(std::string(low.text), "012345");
    EXPECT_EQ(low.itemlengths[5], 0);
}

TEST_F(selectortest, setitemNeverOverrunsTheText) {
    std::string pairs;
    for (int i = 0; i < 100; i++) pairs += zhong;
    struct row {
        std::string candidate;
        int32_t m;
        int32_t kept;  // bytes kept under label 0
    } rows[] = {
        {pairs, 200, 192},                       // 193 bytes of room: cut before the half character
        {"ab" + pairs, 202, 192},                // "ab" and 95 characters
        {"a" + pairs, 201, 193},                 // fits the room exactly
        {pairs, -5, 0},                          // a negative length is nothing
        {zhong + std::string("\0zz", 3), 5, 2},  // a NUL ends it
    };
    for (const row& r : rows) {
        low.reset();
        low.setitem('0', r.candidate.data(), r.m);
        EXPECT_EQ(low.itemlengths[0], r.kept) << r.m;
        EXPECT_EQ(int32_t(strlen(low.text)), 6 + r.kept);
        EXPECT_LE(strlen(low.text), size_t(selectortextbytes - 1));
        EXPECT_EQ(std::string(low.text).substr(size_t(1 + r.kept)), "12345");
    }
    // Full: a later candidate fits only in what is left.
    low.reset();
    low.setitem('0', pairs.data(), 178);  // label 1 at 179
    low.setitem('1', pairs.data(), 40);   // 15 bytes of room
    EXPECT_EQ(low.itemlengths[1], 14);
    EXPECT_EQ(strlen(low.text), 198u);
    low.setitem('0', nullptr, 4);
    EXPECT_EQ(low.itemlengths[0], 0);
    // A label that starts beyond byte 180 takes no candidate.
    low.reset();
    std::string c36 = pairs.substr(0, 36);
    for (char d = '0'; d <= '4'; d++) set(low, d, c36);  // label 5 at 5 * 37 = 185
    set(low, '5', "xy");
    EXPECT_EQ(low.itemlengths[5], 0);
    set(low, '4', "x");  // label 4 at 148: still takes one
    EXPECT_EQ(low.itemlengths[4], 1);
}

TEST_F(selectortest, aPickSendsTheChineseBytesOnlyAndEmptiesTheList) {
    set(low, '0', zhong + "khk ");
    set(low, '1', zhong + zhong + "  ");
    candidatesshown = true;
    EXPECT_TRUE(low.onevent(evchar, '1', 0, 0, 0, 0));
    EXPECT_EQ(heard.bytes, zhong + zhong);
    EXPECT_FALSE(candidatesshown);
    EXPECT_EQ(std::string(low.text), "012345");
    // An empty digit still counts as a pick: nothing sent.
    candidatesshown = true;
    heard.bytes.clear();
    EXPECT_TRUE(low.onevent(evchar, '4', 0, 0, 0, 0));
    EXPECT_EQ(heard.bytes, "");
    EXPECT_FALSE(candidatesshown);
    // Digits of the other selector and other bytes are not claimed.
    candidatesshown = true;
    set(high, '6', zhong);
    for (int32_t a : {int32_t('3'), int32_t('5'), int32_t('a'), '0' + 10, -42})
        EXPECT_FALSE(high.onevent(evchar, a, 0, 0, 0, 0)) << a;
    EXPECT_FALSE(high.onevent(evkey, '6', 0, 0, 0, 0));
    EXPECT_EQ(high.itemlengths[6], 2);
    // Without candidates on show nothing is claimed and the list empties.
    candidatesshown = false;
    EXPECT_FALSE(high.onevent(evchar, '6', 0, 0, 0, 0));
    EXPECT_EQ(std::string(high.text), "6789");
    EXPECT_EQ(heard.bytes, "");
}

TEST_F(selectortest, clicksHitTheCellsOfTheirCandidate) {
    // drawwidth is 12 until the first draw. "0[7 bytes]1[]2[]...": candidate
    // 0 covers cells 0 .. 7, candidate 1 cell 8.
    set(low, '0', zhong + "khk  ");
    struct row {
        int32_t x, y;
        int32_t picked;  // digit, or -1 when not claimed
    } rows[] = {
        {2, 10, -1},  // on the line's start
        {3, 10, 0},
        {97, 0, 0},    // first and last pixel of candidate 0
        {98, 10, -1},  // boundary of 0 and 1
        {99, 62, 1},
        {109, 10, 1},           // candidate 1, an empty one
        {12 * 13 + 2, 10, -1},  // beyond the last label
        {50, -1, -1},
        {50, 63, -1},  // above and below the rows
    };
    for (const row& r : rows) {
        low.reset();
        set(low, '0', zhong + "khk  ");
        candidatesshown = true;
        heard.bytes.clear();
        EXPECT_EQ(click(low, r.x, r.y), r.picked >= 0) << r.x << "," << r.y;
        EXPECT_EQ(heard.bytes, r.picked == 0 ? zhong : "") << r.x;
        EXPECT_EQ(candidatesshown, r.picked < 0) << r.x;
    }
    // After a reset a click on a bare digit of selector2 picks that empty
    // digit: cells 2 .. 14 hold digit 6, 14 .. 26 digit 7.
    high.reset();
    candidatesshown = true;
    EXPECT_TRUE(click(high, 20, 10));
    EXPECT_FALSE(candidatesshown);
    EXPECT_EQ(heard.bytes, "");
}

TEST_F(selectortest, aLongLineIsDrawnAndHitInNarrowerCells) {
    // 199 pixels wide: "012345" at 25 a cell fits (150), 20 bytes do not.
    low.draw();
    EXPECT_EQ(low.drawwidth, 25);
    set(low, '0', zhong + zhong + zhong + zhong + zhong + zhong + zhong);  // 20 bytes in all
    low.draw();
    EXPECT_EQ(low.drawwidth, 199 / 20);
    // Face white, frame yellow.
    EXPECT_EQ(p.pixel(low.port.right - 10, low.port.bottom - 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(p.pixel(low.port.left, low.port.top) & 0xFFFFFF, 0xFFFF00u);
    // Candidate 0 now ends at 9 * 15 + 2; the next pixel belongs to digit 1.
    candidatesshown = true;
    EXPECT_TRUE(click(low, 9 * 15 + 3, 10));
    EXPECT_EQ(heard.bytes, "");
    EXPECT_FALSE(candidatesshown);
    // "0中12345": 8 bytes, 200 pixels at 25 a cell: cells of 24.
    set(low, '0', zhong);
    candidatesshown = true;
    low.draw();
    EXPECT_EQ(low.drawwidth, 24);
    EXPECT_TRUE(click(low, 3 * 24 + 1, 10));  // the last pixel of candidate 0
    EXPECT_EQ(heard.bytes, zhong);
}

TEST_F(selectortest, aWideFirstCandidateKeepsWiderCellsAndIsHitInThem) {
    // "0" + 14 bytes, "1" + 4, "2" + 2, "345": 26 bytes over 199 pixels,
    // 7 a cell alike. Wide: the rest in cells of 3, the first 15 bytes in
    // (199 - 11 x 3) / 15 = 11.
    struct row {
        bool wide;
        int32_t widebytes, widewidth, drawwidth;
        int32_t x;       // a click
        int32_t picked;  // the candidate it picks (3: the empty digit 3)
    } rows[] = {
        {false, 0, 0, 7, 106, 0},                               // the last pixel of candidate 0
        {false, 0, 0, 7, 166, 3},   {true, 15, 11, 3, 166, 0},  // 15 x 11 + 2 ends candidate 0
        {true, 15, 11, 3, 167, -1}, {true, 15, 11, 3, 170, 1},  // 1 covers 5 cells of 3 from there
        {true, 15, 11, 3, 185, 2},  {true, 15, 11, 3, 192, 3},
    };
    const std::string picks[] = {zhong + zhong + zhong + zhong + zhong + zhong + zhong,
                                 zhong + zhong, zhong, ""};
    for (const row& r : rows) {
        low.reset();
        set(low, '0', picks[0]);
        set(low, '1', picks[1]);
        set(low, '2', picks[2]);
        low.widefirst = r.wide;
        low.draw();
        EXPECT_EQ(low.widebytes, r.widebytes) << r.x;
        EXPECT_EQ(low.widewidth, r.widewidth) << r.x;
        EXPECT_EQ(low.drawwidth, r.drawwidth) << r.x;
        candidatesshown = true;
        heard.bytes.clear();
        EXPECT_EQ(click(low, r.x, 10), r.picked >= 0) << r.wide << " " << r.x;
        EXPECT_EQ(heard.bytes, r.picked >= 0 ? picks[r.picked] : "") << r.wide << " " << r.x;
    }
    // A line that fits ("6中789"), or one long only by its first candidate,
    // keeps cells alike.
    set(high, '6', zhong);
    high.widefirst = true;
    high.draw();
    EXPECT_EQ(high.widebytes, 0);
    EXPECT_EQ(high.drawwidth, 25);
    set(high, '6', picks[0] + picks[0]);
    high.draw();
    EXPECT_EQ(high.widebytes, 0);
    EXPECT_EQ(high.drawwidth, 199 / 32);
}
