// Filling the character cache ahead of a draw, on several threads: the
// entries recorded ahead are the ones the draw replays, and pages drawn
// with the filling on give the picture of pages drawn with it off and of
// the straightforward drawing, with the cache cold, tiny, overflowing in
// the middle of a page, and with one thread or several.
#include "font/cachefill.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "canvas/mybitmap.h"
#include "editor/editview.h"
#include "font/charcache.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "fonttesting.h"
#include "testprogram.h"

namespace {

// A character recorded ahead at a cell is then drawn there from the cache
// alone (no entry is added) and leaves the straightforward drawing's
// pixels: cells in the middle, at and past the left and top edges of the
// viewport (where entries are anchored to the position), and a cell too big
// for a free entry's box.
TEST(cachefill, recordedAheadIsWhatTheDrawReplays) {
    settings set;
    surface on{nullptr, &set};
    testcache cache{on};
    mybitmap fast(120, 90), slow(120, 90);
    struct place {
        int32_t x, y, cell, height;
    };
    const place places[] = {{20, 15, 40, 40},   {0, 0, 40, 40},    {0, 30, 50, 50},
                            {30, 0, 50, 50},    {-7, 12, 40, 40},  {25, -9, 40, 40},
                            {-20, -20, 60, 60}, {5, 5, 3000, 3000}};
    const char* texts[] = {"\xd6\xd0", "\xd3\xc0", "A", "/"};  // 中 永 A /
    for (int32_t style = 0; style <= 4; style++)
        for (double w : {2.0, 14.0})
            for (int32_t thickness : {0, 1})
                for (const place& p : places)
                    for (const char* t : texts) {
                        set.fontnumber = style;
                        set.strokewidth = w;
                        bool smooth = style != 0;
                        viewport port(&on, 6, 4, 100, 80);
                        auto draw = [&](mybitmap& c) {
                            on.canvas = &c;
                            c.clearwhite();
                            c.pencolour = colourblack;
                            c.thickness = thickness;
                            if (smooth)
                                port.portsmoothchar(p.x, p.y, t, p.cell, p.height);
                            else
                                port.portchar(p.x, p.y, t, p.cell, p.height);
                        };
                        on.cachechars = false;
                        draw(slow);
                        on.cachechars = true;
                        cache.renew();
                        on.canvas = &fast;
                        fast.thickness = 7;  // only the one given counts
                        cachereach reach;
                        port.cachechar(p.x, p.y, t, p.cell, p.height, smooth, thickness, reach);
                        int32_t entries = cache.entries();
                        EXPECT_GT(entries, 0);
                        draw(fast);
                        std::string where =
                            "style " + std::to_string(style) + " width " + std::to_string(w) +
                            " thickness " + std::to_string(thickness) + " at " +
                            std::to_string(p.x) + "," + std::to_string(p.y) + " text " + t;
                        EXPECT_EQ(cache.entries(), entries) << where;
                        ASSERT_EQ(firstdifference(fast, slow), "") << where;
                    }
}

// A page filled ahead (on every thread, and on the caller alone) is then
// drawn from the cache alone, with the straightforward drawing's pixels: a
// grid of cells from the viewport's top-left corner, characters repeated
// across it (in the first column and row too, where a wide stroke needs
// entries of the cell's position), in both thicknesses and with the line
// break marks drawn plain among smooth characters.
TEST(cachefill, filledPageIsDrawnFromTheCacheAlone) {
    settings set;
    surface on{nullptr, &set};
    testcache cache{on};
    mybitmap fast(400, 260), slow(400, 260);
    const char* texts[] = {"\xd6\xd0", "\xd3\xc0", "A", "\xce\xd2", "g", "/"};
    for (int32_t style = 0; style <= 4; style++)
        for (int32_t threads : {0, 1}) {
            set.fontnumber = style;
            set.strokewidth = 9;
            fillpool pool(starttestthread, threads == 1 ? 0 : maxfillthreads - 1);
            on.fillers = &pool;
            viewport port(&on, 0, 10, 399, 259);
            std::vector<pagechar> page;
            for (int32_t row = 0; row < 5; row++)
                for (int32_t col = 0; col < 16; col++) {
                    const char* t = texts[size_t(row * 5 + col * 7) % std::size(texts)];
                    bool mark = t[0] == '/';
                    page.push_back({col * 24,
                                    row * 50,
                                    {t[0], t[1], 0},
                                    style != 0 && !mark,
                                    mark ? 0 : row % 2});
                }
            auto draw = [&](mybitmap& c) {
                on.canvas = &c;
                c.clearwhite();
                c.pencolour = colourblack;
                for (const pagechar& q : page) {
                    c.thickness = q.thickness;
                    if (q.smooth)
                        port.portsmoothchar(q.x, q.y, q.text, 48, 48);
                    else
                        port.portchar(q.x, q.y, q.text, 48, 48);
                }
            };
            on.cachechars = false;
            draw(slow);
            on.cachechars = true;
            cache.renew();
            on.canvas = &fast;
            fast.thickness = 7;
            cachefiller filler;
            filler.fill(port, page, 48, 48);
            EXPECT_EQ(fast.thickness, 7);
            int32_t entries = cache.entries();
            draw(fast);
            EXPECT_EQ(cache.entries(), entries) << "style " << style << " threads " << threads;
            EXPECT_EQ(firstdifference(fast, slow), "") << "style " << style;
        }
}

// Mixed text over more lines than a page holds: hanzi (many different
// ones), Latin words, tabs, line breaks.
std::string pagetext() {
    std::string t;
    for (int i = 0; i < 60; i++) {
        for (int k = 0; k < 12; k++) {
            t += char(0xB0 + (i * 7 + k * 3) % 40);
            t += char(0xA1 + (i * 13 + k * 29) % 94);
        }
        t += i % 4 ? " Quill arc, 2026\t!" : "";
        t += "\r\n";
    }
    return t;
}

// A whole editor page drawn cold (the cache emptied first) with the filling
// on, on one thread and on several, gives the picture of the page drawn with
// it off and of the straightforward drawing, in every style, with a stroke
// wide enough for characters of the first column and row to need entries of
// their own position; again with caches so small that they empty themselves
// while a page is filled and drawn (fewer entries than the page has
// different characters, and fewer spans than one line needs).
TEST(cachefill, pagesDrawTheSameWithAndWithoutTheFilling) {
    testprogram p(900, 640);
    testcache cache{p.window().drawing};
    editview& e = *p.window().editor;
    std::string text = pagetext();
    e.settext(text);
    e.drawonlychanges = false;
    struct limits {
        int64_t spans;
        int32_t chars;
    };
    const limits caches[] = {{0, 0}, {0, 40}, {3000, 0}, {0, 1}};
    auto picture = [&] {
        return std::vector<uint32_t>(
            p.canvas().pixels.get(),
            p.canvas().pixels.get() + size_t(p.canvas().width) * size_t(p.canvas().height));
    };
    for (int32_t style = 0; style <= 4; style++)
        for (auto [size, width] : {std::pair{50, 9.0}, std::pair{100, 6.0}}) {
            p.window().set.fontnumber = style;
            p.window().set.charsize = size;
            p.window().set.strokewidth = width;
            e.relayout();
            e.locate(3);
            p.window().drawing.cachechars = false;
            e.draw();
            std::vector<uint32_t> straight = picture();
            p.window().drawing.cachechars = true;
            for (const limits& l : caches)
                for (bool ahead : {false, true})
                    for (int32_t threads : {1, 0}) {
                        if (!ahead && threads == 0) continue;
                        fillpool pool(starttestthread, threads == 1 ? 0 : maxfillthreads - 1);
                        p.window().drawing.fillers = &pool;
                        e.recordahead = ahead;
                        cache.renew(l.spans, l.chars);
                        e.draw();
                        bool same = picture() == straight;
                        e.draw();  // warm: what the cold draw and its filling left
                        bool warm = picture() == straight;
                        EXPECT_TRUE(same && warm)
                            << "style " << style << " size " << size << " cache " << l.spans << "/"
                            << l.chars << (ahead ? " ahead" : " in place") << " threads " << threads
                            << (same ? " (warm draw)" : " (cold draw)");
                    }
            e.recordahead = true;
            p.window().drawing.fillers = &p.window().fillers;
        }
}

// Typing, scrolling and style changes with the changed strips redrawn only:
// two programs, one filling ahead and one recording in place, the same
// pictures after every step (the second program also shares the cache and
// finds what the first recorded).
TEST(cachefill, editingDrawsTheSameWithAndWithoutTheFilling) {
    testprogram ahead(900, 640), inplace(900, 640);
    testcache cache{&ahead.window().drawing, &inplace.window().drawing};
    for (testprogram* p : {&ahead, &inplace}) {
        editview& e = *p->window().editor;
        std::string text = pagetext();
        e.settext(text);
        p->window().set.charsize = 50;
        p->window().set.strokewidth = 4;
        e.recordahead = p == &ahead;
        e.relayout();
        e.locate(0);
        e.draw();
    }
    auto step = [&](const char* name, auto act) {
        for (testprogram* p : {&ahead, &inplace}) act(*p->window().editor, *p);
        EXPECT_EQ(firstdifference(ahead.canvas(), inplace.canvas()), "") << name;
    };
    for (int32_t k = 0; k < 3; k++) {
        step("type", [](editview& e, testprogram&) {
            e.onevent(evchar, int8_t(0xce), 0, 0, 0, 0);
            e.onevent(evchar, int8_t(0xd2), 0, 0, 0, 0);
        });
        step("empty the cache and type", [&](editview& e, testprogram& p) {
            if (&p == &ahead) cache.renew();
            e.onevent(evchar, 'x', 0, 0, 0, 0);
        });
    }
    step("scroll", [](editview& e, testprogram&) { e.onevent(evwheel, 0, 0, 0, -1, 0); });
    step("style", [](editview& e, testprogram& p) {
        p.window().set.fontnumber = 3;
        e.relayout();
        e.draw();
    });
    step("width", [](editview& e, testprogram& p) {
        p.window().set.strokewidth = 11;
        e.relayout();
        e.draw();
    });
}

}  // namespace

namespace {

// The headless platform, counting the threads started through it by kind.
struct countingplatform : headlessplatform {
    std::atomic<int> workers{0}, programs{0};
    void startthread(std::function<void()> body, threadkind kind) override {
        (kind == threadkind::worker ? workers : programs)++;
        headlessplatform::startthread(std::move(body), kind);
    }
};

}  // namespace

// The program's fill helpers are started through the host, as workers: a
// page they helped with settles, program time passes while they wait for
// the next page, and they leave with the program record.
TEST(cachefill, theProgramsHelpersAreWorkersOfTheHost) {
    countingplatform plat;
    {
        CquillarcDlg dialog{plat};
        plat.shows = &dialog.window.canvas;
        dialog.oninitdialog(900, 640);
        editview& e = *dialog.window.editor;
        std::string text = pagetext();
        e.settext(text);
        e.relayout();
        e.locate(0);
        e.draw();
        // A size whose characters nobody recorded yet.
        dialog.window.set.charsize = 60;
        e.relayout();
        e.draw();
        plat.settle();
        plat.advance(10000);
        EXPECT_EQ(plat.now(), 10000);
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(plat.workers.load(), 0);
        }
        EXPECT_LE(plat.workers.load(), maxfillthreads - 1);
        EXPECT_EQ(plat.programs.load(), 0);
    }
    plat.shutdown();
}
