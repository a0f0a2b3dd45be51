/*
 * Checks how the canvas follows the window size and how its pixels are shared by drawing, painting
 * and resizing. The start-up tests build a whole headless program, call onsize and look at the
 * canvas size and background. The canvas window tests hook the platform's present callback and the
 * pixel store to see which buffer is shown, then set a drawing thread against a run of resizes.
 * The last test takes the lock that keeps such threads apart and exercises it alone.
 */
#include "app/quillarcdlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "testprogram.h"

namespace {

// The background shows between the status line (rows 0 .. 62) and the
// button bar (66 .. 125), edge to edge, and nothing earlier survives there.
bool allpixels(mybitmap& c, uint32_t v) {
    // Reads rows 63 to 65 only, so the canvas must be at least 66 rows high. At a width of 640
    // that is pixels 40320 to 42239.
    for (int64_t i = int64_t(c.width) * 63; i < int64_t(c.width) * 66; i++)
        if (c.pixels[i] != v) return false;
    return true;
}

}  // namespace

TEST(startup, fillsTheCanvasYellowAtTheClientSize) {
    testprogram p(640, 400);
    EXPECT_TRUE(p.dialog.ready);
    EXPECT_EQ(p.window().winwidth, 640);
    EXPECT_EQ(p.window().winheight, 400);
    EXPECT_EQ(p.window().drawing.canvas, &p.canvas());
    EXPECT_TRUE(allpixels(p.canvas(), 0xFEFFFF00));
}

TEST(startup, everySizeChangeGivesAYellowCanvasOfTheNewSize) {
    testprogram p(640, 400);
    // Marks the old canvas before the resize. The second line runs along row 64, inside the strip
    // allpixels reads, so old rows carried over would show.
    p.canvas().drawline(0, 0, 639, 399);
    p.canvas().drawline(0, 64, 639, 64);
    p.dialog.onsize(1000, 300);
    EXPECT_EQ(p.canvas().width, 1000);
    EXPECT_EQ(p.canvas().height, 300);
    EXPECT_EQ(p.window().winwidth, 1000);
    EXPECT_TRUE(allpixels(p.canvas(), 0xFEFFFF00));
    // Minimised: an empty canvas; restoring lays everything out again.
    p.dialog.onsize(0, 0);
    EXPECT_TRUE(p.canvas().empty());
    p.window().desk.refresh();
    p.dialog.onsize(320, 200);
    EXPECT_TRUE(allpixels(p.canvas(), 0xFEFFFF00));
}

// The dialog is built directly on a platform instead of through testprogram, so nothing has
// started it up when onsize arrives.
TEST(startup, sizeChangesBeforeStartUpAreIgnored) {
    headlessplatform plat;
    CquillarcDlg d(plat);
    d.onsize(300, 300);
    EXPECT_EQ(d.window.canvas.width, 200);  // as constructed
    EXPECT_EQ(d.window.winwidth, 10);
    plat.shutdown();
}

namespace {

// A pixel store from which the desktop paints while the canvas is being
// resized (on the resizing thread, as a re-entrant paint would).
struct paintingstore final : pixelstore {
    // Runs inside allocate, before the new memory exists, which places the paint in the middle of
    // a resize.
    std::function<void()> during;
    int32_t allocations = 0;
    uint32_t* allocate(int32_t w, int32_t h) override {
        allocations++;
        if (during) during();
        return static_cast<uint32_t*>(malloc(size_t(w) * size_t(h) * sizeof(uint32_t)));
    }
    void release(uint32_t* p) override { free(p); }
};

}  // namespace

TEST(canvaswindow, refreshAndPaintShowTheCanvasItselfUnlessResizing) {
    // Declared before the program so that it is destroyed after it: the canvas keeps a pointer to
    // this store.
    paintingstore store;
    testprogram p(8, 6);
    int64_t shown = 0;
    const uint32_t* pixels = nullptr;
    p.plat.onpresent = [&](const uint32_t* s, int32_t w, int32_t h) {
        shown++;
        pixels = s;
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 6);
    };
    p.canvas().plot(0, 0, 0xFF123456);
    p.window().desk.refresh();
    EXPECT_EQ(shown, 1);
    // Comparing the pointers shows that the canvas's own buffer is presented, not a copy. The next
    // line reads through it, hence the ASSERT.
    ASSERT_EQ(pixels, p.canvas().pixels.get());
    EXPECT_EQ(pixels[0], 0xFF123456u);
    const uint32_t* painted = nullptr;
    bool paintedduring = false;
    store.during = [&] {
        p.window().paint([&](const uint32_t* s, int32_t, int32_t) {
            paintedduring = true;
            painted = s;
        });
    };
    p.canvas().store = &store;
    // The size stays the same, yet the buffer is allocated anew, once. The paint started from
    // within must not call its callback, as the pixels are being replaced.
    p.window().resizecanvas(8, 6);
    p.canvas().plot(0, 0, 0xFF123456);
    store.during = nullptr;
    EXPECT_EQ(store.allocations, 1);
    EXPECT_FALSE(paintedduring);
    p.window().paint([&](const uint32_t* s, int32_t w, int32_t h) {
        painted = s;
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 6);
    });
    EXPECT_EQ(painted, p.canvas().pixels.get());
    // Minimised: nothing to show.
    p.dialog.onsize(0, 0);
    painted = nullptr;
    p.window().desk.refresh();
    p.window().paint([&](const uint32_t* s, int32_t, int32_t) { painted = s; });
    // Still the single present from the start: neither the resizes nor the refresh of an empty
    // canvas added one.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(painted, nullptr);
}

TEST(canvaswindow, resizeWaitsForDrawingOnAnotherThread) {
    // A thread drawing under the lock and resizes on this thread never
    // overlap: the drawing thread always sees a whole canvas.
    testprogram p(300, 200);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread painter([&] {
        while (!stop) {
            holdcanvas hold(p.window().lock);
            mybitmap& c = p.canvas();
            c.drawthickline(0, 0, c.width - 1, c.height - 1);
            // The last row must start where the current height and width put it in the current
            // buffer: at 300 by 200, rows[199] is pixels + 59700. A half-finished resize would
            // break this.
            if (!c.empty() &&
                c.rows[c.height - 1] != c.pixels.get() + int64_t(c.height - 1) * c.width)
                torn++;
            p.window().desk.refresh();
        }
    });
    // Widths grow from 100 to 697 while heights cycle from 50 to 290, so rows and buffer change at
    // each step.
    for (int i = 0; i < 200; i++) p.dialog.onsize(100 + i * 3, 50 + (i % 7) * 40);
    stop = true;
    painter.join();
    EXPECT_EQ(torn, 0);
}

TEST(canvaslock, letsGoAroundModalDialogsAndTakesEveryLevelBack) {
    canvaslock l;
    l.lock();
    l.lock();
    std::atomic<bool> got{false};
    {
        // Gives up both levels at once. Were one kept, the thread would block in holdcanvas and
        // join would never return.
        releasecanvas let(l);
        std::thread([&] {
            holdcanvas hold(l);
            got = true;
        }).join();
    }
    EXPECT_TRUE(got);
    EXPECT_TRUE(l.heldhere());
    l.unlock();
    // Still held after one unlock, so the end of the scope took back two levels, not one.
    EXPECT_TRUE(l.heldhere());
    l.unlock();
    EXPECT_FALSE(l.heldhere());
}
