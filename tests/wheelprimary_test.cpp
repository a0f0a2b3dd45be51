// The mouse as in GTK editors: the wheel scrolls the view and leaves the
// cursor, Ctrl+wheel changes the character size, every selection becomes
// the PRIMARY selection and a middle click pastes it where it points.
#include <gtest/gtest.h>

#include <string>

#include "editortesting.h"
#include "views/keys.h"

namespace {

// Ten one-letter lines: 3 visible at a time.
std::string tenlines() {
    std::string s;
    for (char c = 'a'; c < 'k'; c++) s += std::string(1, c) + "\r\n";
    return s;
}

}  // namespace

TEST(wheelandprimary, theWheelScrollsThreeLinesAndLeavesTheCursor) {
    editorprogram t;
    t.put(tenlines());
    t.at(0);
    struct {
        int32_t delta;
        int32_t firstline;
    } notches[] = {{-120, 3}, {-120, 6}, {-120, 8}, {-120, 8}, {120, 5}, {120, 2}, {120, 0}};
    for (const auto& n : notches) {
        t.send(evwheel, 10, 200, 0, n.delta);
        EXPECT_EQ(t.e.firstline, n.firstline) << n.delta;
        EXPECT_EQ(t.e.cursor, 0);
        EXPECT_EQ(t.e.line, 0);
    }
}

TEST(wheelandprimary, ctrlWheelStepsTheCharacterSize) {
    testprogram p(1280, 800);
    amybitmapwin& w = p.window();
    EXPECT_EQ(w.set.charsize, 300);
    struct {
        int32_t delta;
        int32_t size;
    } notches[] = {{120, 400}, {120, 400}, {-120, 200}, {-120, 100}, {-120, 50},
                   {-120, 34}, {-120, 34}, {120, 50},   {120, 100}};
    for (const auto& n : notches) {
        w.onmousewheel(mousectrlheld, n.delta, 600, 500);
        EXPECT_EQ(w.set.charsize, n.size) << n.delta;
        EXPECT_DOUBLE_EQ(w.set.strokewidth, n.size * 0.06);
        EXPECT_EQ(p.dialog.editor->charheight, n.size);
    }
}

TEST(wheelandprimary, theSizeButtonGoesOnFromASizeOffItsCycle) {
    // From any size the next smaller of 400, 200, 100, 50; below 50, 400.
    struct {
        int32_t from, to;
    } steps[] = {{34, 400}, {8, 400}, {50, 400}, {60, 50}, {150, 100}, {300, 200}, {1000, 400}};
    for (const auto& s : steps) {
        testprogram p(1280, 800);
        amybitmapwin& w = p.window();
        w.set.charsize = s.from;
        w.sizestep = 3;
        w.onevent(evsize, 0, 0, 0, 0, 0);
        EXPECT_EQ(w.set.charsize, s.to) << s.from;
        w.onevent(evsize, 0, 0, 0, 0, 0);
        EXPECT_EQ(w.set.charsize, s.to == 50 ? 400 : s.to / 2) << s.from;
    }
}

TEST(wheelandprimary, selectionsBecomePrimaryAndAMiddleClickPastesIt) {
    editorprogram t(400, 383);
    t.put("hello world");
    // A selection by the keyboard, as by the mouse, is offered at once.
    t.at(0, 4);
    t.e.selecting = true;
    t.e.draw();
    EXPECT_EQ(t.p.plat.primary, "hello");
    // The middle click pastes it at the point, leaving the clipboard.
    t.p.plat.clipboard = "clip";
    t.p.plat.cliphastext = true;
    t.e.pasteprimary(11 * t.e.charwidth, 0);
    EXPECT_EQ(t.text(), "hello worldhello");
    EXPECT_EQ(t.e.cursor, 16);
    // Nothing selected, nothing offered; an empty PRIMARY pastes nothing.
    t.p.plat.primary.clear();
    t.e.draw();
    EXPECT_EQ(t.p.plat.primary, "");
    t.e.pasteprimary(0, 0);
    EXPECT_EQ(t.text(), "hello worldhello");
}
