// Writing in stroke order: the layout and pace of a line, the strokes
// revealed one at a time in order along their medians, Escape, and the
// exporter's frames of it.
#include "fly/writing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "canvas/mybitmap.h"
#include "editor/editview.h"
#include "exporttesting.h"
#include "fly/canvasturn.h"
#include "font/brush.h"
#include "font/font.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "pngread.h"
#include "testprogram.h"
#include "views/keys.h"

namespace {

const char yong[] = "\xD3\xC0";  // 永

using picture = std::vector<uint32_t>;

picture canvaspicture(const mybitmap& c) {
    return picture(c.pixels.get(), c.pixels.get() + size_t(c.width) * c.height);
}

// How dark each pixel is (0 white .. 255 black).
std::vector<uint8_t> darkness(const mybitmap& c) {
    std::vector<uint8_t> d(size_t(c.width) * size_t(c.height));
    for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++) {
            uint32_t p = c.rows[y][x];
            d[size_t(y) * size_t(c.width) + size_t(x)] =
                uint8_t(255 - ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
        }
    return d;
}

// The editor holding text with the cursor at its start, and the views
// drawn in the style.
void prepare(testprogram& p, const std::string& text, int32_t style) {
    holdcanvas hold(p.window().lock);
    editview& e = *p.window().editor;
    e.insertbytes(text.data(), int32_t(text.size()));
    e.locate(0);
    p.window().set.fontnumber = style;
    p.window().drawviews();
    p.window().status.draw();
    p.window().input->draw();
}

// The key F4, as the keyboard takes it.
void pressf4(testprogram& p) {
    p.plat.keys.press(p.window(), findkey("F4"), -1, 0);
    p.plat.keys.release(findkey("F4"), -1);
    p.plat.settle();
}

// The medians of 永 in a cell of the layout, in canvas pixels, stroke by
// stroke, from the data the style writes from.
std::vector<std::vector<std::pair<double, double>>> medians(const writinglayout& l) {
    std::vector<std::vector<std::pair<double, double>>> out;
    const writtenchar& c = l.chars[0];
    if (l.style == brushstyle) {
        std::vector<brushstroke> strokes;
        EXPECT_TRUE(brushglyph(c.code, strokes));
        for (const brushstroke& s : strokes) {
            out.emplace_back();
            for (const brushpoint& q : s.median)
                out.back().push_back({c.x + q.x * double(l.width) / brushgrid,
                                      c.y + q.y * double(l.height) / brushgrid});
        }
    } else {
        builtinfont().walkglyph(
            builtinfont().findglyph(c.code), [&](fontpoint a, fontpoint b, int32_t k) {
                auto at = [&](fontpoint q) {
                    return std::pair<double, double>{c.x + q.x * l.width * fontscale,
                                                     c.y + q.y * l.height * fontscale};
                };
                if (k == 0) out.push_back({at(a)});
                out.back().push_back(at(b));
            });
    }
    return out;
}

}  // namespace

// Every style writes 永 stroke by stroke in the data's order: ink only
// grows, stroke k's own pixels stay blank until stroke k - 1 is complete,
// each stroke shows partly revealed, from its median's start, before it is
// whole; the written character is the character as the style draws it, and
// after the hold the picture from before comes back.
TEST(writing, writesTheStrokesOneAtATimeInOrder) {
    for (int32_t style = 0; style <= brushstyle; style++) {
        SCOPED_TRACE("style " + std::to_string(style));
        testprogram p(320, 240);
        prepare(p, yong, style);
        picture before = canvaspicture(p.canvas());
        writinglayout l;
        {
            holdcanvas hold(p.window().lock);
            l = laywriting(builtinfont(), p.window().set, yong, "", 320, 240);
        }
        ASSERT_EQ(l.chars.size(), 1u);
        ASSERT_EQ(l.chars[0].way, writeway::strokes);
        const int32_t n = l.chars[0].strokes;
        ASSERT_EQ(n, 5);
        const int64_t s = l.pace.strokems, step = s + l.pace.gapms();
        auto startof = [&](int32_t k) { return l.chars[0].start + k * step; };
        pressf4(p);
        ASSERT_TRUE(p.window().flight.flightbusy);
        // Every frame of the writing.
        std::vector<std::vector<uint8_t>> frames;
        std::vector<int64_t> times;
        for (int64_t t = 0; t <= l.written; t += writeframems) {
            frames.push_back(darkness(p.canvas()));
            times.push_back(t);
            p.plat.advance(writeframems);
        }
        const size_t pixels = frames[0].size();
        for (size_t f = 1; f < frames.size(); f++)
            for (size_t i = 0; i < pixels; i++)
                ASSERT_GE(frames[f][i], frames[f - 1][i]) << "frame " << f << " pixel " << i;
        // The pictures with strokes 0 .. k - 1 complete.
        // The first frame at or after t.
        auto frameat = [&](int64_t t) {
            return frames[size_t((t + writeframems - 1) / writeframems)];
        };
        std::vector<std::vector<uint8_t>> done;
        done.push_back(frameat(startof(0)));
        for (int32_t k = 0; k < n; k++) done.push_back(frameat(startof(k) + s));
        for (uint8_t d : done[0]) ASSERT_EQ(d, 0);
        auto med = medians(l);
        ASSERT_EQ(med.size(), size_t(n));
        for (int32_t k = 0; k < n; k++) {
            // Its own pixels: inked once it is complete, blank before.
            std::vector<size_t> own;
            for (size_t i = 0; i < pixels; i++)
                if (done[size_t(k) + 1][i] > 0 && done[size_t(k)][i] == 0) own.push_back(i);
            ASSERT_FALSE(own.empty()) << "stroke " << k;
            bool partly = false, fromstart = false;
            for (size_t f = 0; f < frames.size(); f++) {
                size_t inked = 0;
                double sx = 0, sy = 0;
                for (size_t i : own)
                    if (frames[f][i] > 0) {
                        inked++;
                        sx += double(i % 320) + 0.5;
                        sy += double(i / 320) + 0.5;
                    }
                if (times[f] <= startof(k)) {
                    EXPECT_EQ(inked, 0u) << "stroke " << k << " at " << times[f];
                }
                if (inked == 0 || inked == own.size() || partly) continue;
                partly = true;
                // The first ink lies nearer the median's start than its end.
                auto [ax, ay] = med[size_t(k)].front();
                auto [bx, by] = med[size_t(k)].back();
                sx /= double(inked), sy /= double(inked);
                fromstart = std::hypot(sx - ax, sy - ay) < std::hypot(sx - bx, sy - by);
            }
            EXPECT_TRUE(partly) << "stroke " << k;
            EXPECT_TRUE(fromstart) << "stroke " << k;
        }
        // The written character is the style's drawing of it.
        {
            mybitmap drawn(320, 240);
            settings set;
            set.fontnumber = style;
            set.strokewidth = l.strokewidth;
            surface on{&drawn, &set, nullptr, nullptr, nullptr, false, nullptr};
            viewport port(&on, 0, 0, 319, 239);
            drawn.thickness = 0;
            int32_t x = int32_t(l.chars[0].x), y = int32_t(l.chars[0].y);
            if (style == 0)
                port.portchar(x, y, yong, l.width, l.height);
            else
                port.portsmoothchar(x, y, yong, l.width, l.height);
            EXPECT_EQ(frames.back(), darkness(drawn));
        }
        p.plat.advance(writeholdms);
        p.plat.settle();
        EXPECT_FALSE(p.window().flight.flightbusy);
        EXPECT_EQ(canvaspicture(p.canvas()), before);
    }
}

// Escape in any phase (waiting, mid-stroke, between strokes, the hold)
// ends the writing before its next frame and puts the picture back; while
// it writes, "飞字" starts no flight.
TEST(writing, escapeEndsItAndPutsThePictureBack) {
    for (int64_t at : {500, 1300, 1560, 3900, 5000}) {
        testprogram p(320, 240);
        prepare(p, yong, brushstyle);
        picture before = canvaspicture(p.canvas());
        pressf4(p);
        p.plat.advance(at);
        ASSERT_TRUE(p.window().flight.flightbusy) << at;
        {
            holdcanvas hold(p.window().lock);
            p.window().onevent(evfly, 0, 0, 0, 0, 0);
        }
        p.plat.settle();
        EXPECT_NE(canvaspicture(p.canvas()), before) << at;
        p.window().onkeydown(vkescape, 1, 1, 0);
        p.plat.advance(pausestepms);
        p.plat.settle();
        EXPECT_FALSE(p.window().flight.flightbusy) << at;
        EXPECT_EQ(canvaspicture(p.canvas()), before) << at;
    }
}

// The line's layout and times: as large as the canvas allows and centred,
// or in the boxes the line below gives; what is written, shown at once or
// boxed; the pace of the settings.
TEST(writing, laysOutTheLineAndItsTimes) {
    settings set;
    set.writestrokems = 400;
    set.writepausems = 200;
    const currentfont& font = builtinfont();
    // A, 永, a space, a code without a glyph, 永, a lone lead byte.
    const char text[] = "A\xD3\xC0 \xAA\xA1\xD3\xC0\xB0";
    writinglayout l = laywriting(font, set, text, "", 1000, 500);
    ASSERT_EQ(l.chars.size(), 6u);
    // 1 + 2 + 1 + 2 + 2 + 2 half boxes: 10 x 92 wide at most, 350 high.
    EXPECT_EQ(l.width, 184);
    EXPECT_EQ(l.height, 184);
    EXPECT_EQ(l.chars[0].x, (1000 - 10 * 92) / 2);
    EXPECT_EQ(l.chars[0].y, (500 - 184) / 2);
    EXPECT_EQ(l.chars[1].x, l.chars[0].x + 92);
    EXPECT_EQ(l.chars[2].x, l.chars[1].x + 184);
    const writeway ways[] = {writeway::atonce, writeway::strokes, writeway::none,
                             writeway::box,    writeway::strokes, writeway::box};
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(l.chars[i].way, ways[i]) << i;
    // Pause 200, five strokes of 400 with gaps of 100.
    EXPECT_EQ(l.chars[1].start, 200);
    EXPECT_EQ(l.chars[1].end, 200 + 5 * 400 + 4 * 100);
    EXPECT_EQ(l.chars[4].start, l.chars[1].end + 200);
    EXPECT_EQ(l.written, l.chars[4].end);
    EXPECT_EQ(l.length(), l.written + writeholdms);
    EXPECT_EQ(writinglength(font, set, text), l.length());
    // The editor's stroke width in proportion: 20 at size 300.
    EXPECT_DOUBLE_EQ(l.strokewidth, 20.0 * 184 / 300);

    // The flight's boxes from the parameter line, from the top left.
    writinglayout b = laywriting(font, set, text, "30,100,80", 1000, 500);
    EXPECT_EQ(b.width, 100);
    EXPECT_EQ(b.height, 80);
    EXPECT_EQ(b.chars[0].x, 0);
    EXPECT_EQ(b.chars[0].y, 0);
    EXPECT_EQ(b.chars[1].x, 50);
    EXPECT_DOUBLE_EQ(b.strokewidth, 30.0);
    EXPECT_EQ(laywriting(font, set, text, "30,90", 1000, 500).height, 90);
    EXPECT_DOUBLE_EQ(laywriting(font, set, text, "12", 1000, 500).strokewidth, 12.0);
    // Boxes the flight refuses draw nothing; the times stand.
    writinglayout none = laywriting(font, set, text, "20,1", 1000, 500);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.written, l.written);
    EXPECT_TRUE(laywriting(font, set, "", "", 1000, 500).chars.empty());
    EXPECT_TRUE(laywriting(font, set, nullptr, nullptr, 1000, 500).chars.empty());
    // A pace beyond the bounds is taken at them.
    set.writestrokems = 0;
    set.writepausems = -5;
    writinglayout fast = laywriting(font, set, yong, "", 100, 100);
    EXPECT_EQ(fast.pace.strokems, minwritestrokems);
    EXPECT_EQ(fast.pace.pausems, 0);

    // The first frame: A and the boxes at once, the hanzi blank.
    mybitmap canvas(1000, 500);
    canvas.thickness = 0;
    surface on{&canvas, &set, nullptr, nullptr, nullptr, false, nullptr};
    strokewriter writer(font, l);
    writer.frame(canvas, on, 0);
    auto inked = [&](const writtenchar& c, int32_t w) {
        int32_t n = 0;
        for (int64_t y = c.y; y < c.y + l.height; y++)
            for (int64_t x = c.x; x < c.x + w; x++) n += canvas.rows[y][x] != colourwhite;
        return n;
    };
    EXPECT_GT(inked(l.chars[0], l.width / 2), 0);
    EXPECT_EQ(inked(l.chars[1], l.width), 0);
    EXPECT_EQ(inked(l.chars[2], l.width / 2), 0);
    const writtenchar& box = l.chars[3];
    EXPECT_EQ(canvas.rows[box.y + l.height / noglyphinset][box.x + l.width / 2], colourblack);
    EXPECT_GT(inked(l.chars[5], l.width), 0);
    EXPECT_EQ(writer.at(0).current, 1u);
    EXPECT_EQ(writer.at(l.written).current, l.chars.size());
    EXPECT_EQ(writer.at(l.chars[4].start + 450).stroke, 1);
    EXPECT_DOUBLE_EQ(writer.at(l.chars[4].start + 300).reveal, 0.75);
}

// quillarc-export --write: every frame is the window's frame at the same
// program time, at the pace its options give; bad values are refused
// naming the option.
TEST(writing, exportsTheWindowsFrames) {
    tempdir dir;
    result r = run(dir, "quillarc-export",
                   {"--write", "-f", "5", "-s", "960x540", "-r", "10", "--stroke-time", "0.3",
                    "--char-pause", "0.2", "-q", "\xE6\xB0\xB8", "w.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    testprogram p(960, 540);
    prepare(p, yong, brushstyle);
    p.window().set.writestrokems = 300;
    p.window().set.writepausems = 200;
    pressf4(p);
    // 200 + 5 x 300 + 4 x 75 ms, then the hold: 50 frames at 10 a second.
    int32_t k = 0;
    for (;; k++) {
        char name[32];
        snprintf(name, sizeof name, "w-%04d.png", int(k));
        picture got;
        int32_t w = 0, h = 0;
        if (!readpng(dir / name, got, w, h)) break;
        ASSERT_EQ(w, 960);
        picture shown = canvaspicture(p.canvas());
        for (uint32_t& px : shown) px |= 0xFF000000;
        ASSERT_EQ(got, shown) << "frame " << k;
        p.plat.advance(100);
    }
    EXPECT_EQ(k, 50);

    const struct {
        std::vector<std::string> args;
        const char* says;
    } bad[] = {
        {{"--write", "--stroke-time", "0", "一", "x.gif"}, "bad --stroke-time '0'"},
        {{"--write", "--stroke-time", "soon", "一", "x.gif"}, "bad --stroke-time"},
        {{"--write", "--char-pause", "-1", "一", "x.gif"}, "bad --char-pause '-1'"},
        {{"--write", "--char-pause", "21", "一", "x.gif"}, "bad --char-pause"},
        {{"--stroke-time", "1", "一", "x.gif"}, "go with --write"},
        {{"--write", "--part", "out", "一", "x.gif"}, "--part and --loop are the flight's"},
        {{"--write", "-f", "6", "一", "x.gif"}, "bad style"},
        {{"--write", "", "x.gif"}, "give a TEXT to write"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        result e = run(dir, "quillarc-export", c.args);
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    }
}
