/*
 * Checks how a canvas stores and changes its pixels: the starting state, the colour rule of
 * plotting and filling, resizing, the backup, the generation count and where the picture's memory
 * comes from. Tests reach the picture through two views of the same memory, the flat pixel array
 * and the row pointers into it. Drawing operations are run here mainly for what they count and for
 * doing nothing on an empty canvas, less for the shapes they draw. The last tests hand the canvas
 * a store that records its buffers, so that ownership can be followed through resizes and
 * destruction.
 */
#include "canvas/mybitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(mybitmap, constructsWhiteWithDefaultPen) {
    mybitmap c(200, 200);
    ASSERT_EQ(c.width, 200);
    ASSERT_EQ(c.height, 200);
    EXPECT_EQ(c.thickness, 1);
    EXPECT_EQ(c.pencolour, 0xFF000000u);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) ASSERT_EQ(c.rows[y][x], 0xFFFFFFFFu);
    // Rows follow each other without padding, so rows[y][x] is pixels[y * width + x]. Later tests
    // rely on this when they set a pixel through one view and read it through the other.
    for (int y = 0; y < 200; y++) EXPECT_EQ(c.rows[y], c.pixels.get() + y * 200);
}

TEST(mybitmap, plotIgnoresPointsOutsideTheCanvas) {
    mybitmap c(4, 3);
    // {4, 0} and {0, 3} are the first points past the right and bottom edges. A check of the flat
    // index alone would let {4, 0} through to pixels[4], which is the point (0, 1), so the whole
    // picture is compared below.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {4, 0}, {0, -1}, {-1, 5}, {0, 3}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}})
        c.plot(x, y, 0xFF000000);
    for (int i = 0; i < 12; i++) EXPECT_EQ(c.pixels[i], 0xFFFFFFFFu);
}

// The top byte of the pen colour is its opacity, while in a stored pixel FE marks a blended one.
// Green at 0x64 (100 of 255) on white leaves 255 - 100 = 155 = 0x9B in red and blue, hence
// 0xFE9BFF9B.
TEST(mybitmap, plotFollowsTheColourRule) {
    struct step {
        uint32_t before, colour, after;
    } cases[] = {
        {0xFFFFFFFF, 0xFF00FF00, 0xFF00FF00},  // opaque: stored exactly
        {0xFFFFFFFF, 0x6400FF00, 0xFE9BFF9B},  // translucent green on white
        {0xFE9BFF9B, 0x80123456, 0xFE9BFF9B},  // a blended pixel takes no second blend
        {0xFE9BFF9B, 0xFF0000FF, 0xFF0000FF},  // an opaque write replaces it
        {0xFF000000, 0xC8FF0000, 0xFEC80000},  // translucent red on black
    };
    for (const step& s : cases) {
        mybitmap c(1, 1);
        // Set directly, not through plot, so that the top byte of the earlier pixel is exactly the
        // one in the table.
        c.pixels[0] = s.before;
        c.plot(0, 0, s.colour);
        EXPECT_EQ(c.pixels[0], s.after) << std::hex << s.before << " + " << s.colour;
    }
}

TEST(mybitmap, fillWashesAndMarksEveryNonZeroPixel) {
    mybitmap c(3, 2);
    c.pixels[4] = 0;
    // Even an opaque fill leaves the FE mark, unlike an opaque plot, and a pixel that is 0 stays
    // 0.
    c.fill(0xFFFFFF00);
    for (int i = 0; i < 6; i++) EXPECT_EQ(c.pixels[i], i == 4 ? 0u : 0xFEFFFF00u);
    c.plot(2, 1, 0x6400FF00);  // a translucent pen leaves the fresh fill alone
    EXPECT_EQ(c.rows[1][2], 0xFEFFFF00u);

    mybitmap d(1, 1);
    d.fill(0x80FF0000);
    // Half-opaque red (0x80 = 128) on white leaves 255 - 128 = 127 = 0x7F in green and blue.
    EXPECT_EQ(d.pixels[0], 0xFEFF7F7Fu);
}

TEST(mybitmap, resizeToNothingGivesAnEmptyCanvasThatIgnoresEverything) {
    mybitmap c(10, 10);
    // A zero or negative side empties the canvas, and so does the overlong 100000 by 2. Only the
    // first round starts from a real picture; the later ones resize a canvas that is already
    // empty.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 10}, {10, 0}, {-5, 5}, {100000, 2}}) {
        c.resize(w, h);
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(c.width, 0);
        EXPECT_EQ(c.height, 0);
        c.plot(0, 0, 0xFF000000);
        c.plotspan(0, -3, 3, 0xFF000000);
        c.fill(0xFFFFFF00);
        c.drawline(-5, -5, 5, 5);
        c.drawthickline(-5, -5, 5, 5);
        c.disk(0, 0, 3);
        c.clearwhite();
        c.savebackup();
        c.restorebackup();
        // Still nothing, and nothing to write into.
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(c.width, 0);
        EXPECT_EQ(c.height, 0);
        EXPECT_EQ(c.pixels, nullptr);
        EXPECT_EQ(c.backup, nullptr);
        EXPECT_EQ(c.rows, nullptr);
    }
    // And it comes back from nothing whole: white, with the pen reset.
    c.pencolour = colourred;
    c.resize(3, 2);
    EXPECT_FALSE(c.empty());
    for (int32_t y = 0; y < 2; y++)
        for (int32_t x = 0; x < 3; x++) EXPECT_EQ(c.rows[y][x], colourwhite);
    EXPECT_EQ(c.pencolour, colourblack);
    mybitmap e(0, 0);
    EXPECT_TRUE(e.empty());
}

TEST(mybitmap, resizeResetsPictureAndPen) {
    mybitmap c(10, 10);
    c.fill(0xFF123456);
    c.thickness = 7;
    c.pencolour = 0xFF00FF00;
    c.resize(640, 480);
    EXPECT_EQ(c.thickness, 1);
    EXPECT_EQ(c.pencolour, 0xFF000000u);
    for (int i = 0; i < 640 * 480; i++) ASSERT_EQ(c.pixels[i], 0xFFFFFFFFu);
    // The row pointers have to be rebuilt along with the pixels: a table kept from the old size
    // would still step by 10 instead of 640.
    EXPECT_EQ(c.rows[479], c.pixels.get() + 479 * 640);
}

TEST(mybitmap, backupRestoresThePictureExactly) {
    mybitmap c(5, 4);
    // Each pixel gets a different colour, so a row or pixel restored to the wrong place shows up.
    for (int i = 0; i < 20; i++) c.pixels[i] = 0xFF000000u + uint32_t(i) * 0x010203;
    std::vector<uint32_t> saved(c.pixels.get(), c.pixels.get() + 20);
    c.savebackup();
    c.fill(0xFF00FF00);
    c.drawline(0, 0, 4, 3);
    c.restorebackup();
    EXPECT_EQ(std::vector<uint32_t>(c.pixels.get(), c.pixels.get() + 20), saved);
}

// Every drawing operation of the canvas adds one to its generation, whether
// or not it lands on the canvas; paintspan and put, whose callers keep their
// own account of what they write, add nothing.
TEST(mybitmap, drawingOperationsCountInTheGeneration) {
    struct writecase {
        const char* name;
        void (*write)(mybitmap&);
        // How much one call adds to the generation. An operation that paints many pixels, such as
        // a thick line, still counts once; resize counts 2.
        uint64_t counted;
    };
    const writecase cases[] = {
        {"plot", [](mybitmap& c) { c.plot(3, 7, colourred); }, 1},
        {"plot off the canvas", [](mybitmap& c) { c.plot(3, 70, colourred); }, 1},
        {"plotspan", [](mybitmap& c) { c.plotspan(9, -5, 50, 0x80FF0000); }, 1},
        {"drawline", [](mybitmap& c) { c.drawline(0, 12, 15, 4); }, 1},
        {"drawline past the bottom", [](mybitmap& c) { c.drawline(2, 15, 3, 900); }, 1},
        {"drawlinefar", [](mybitmap& c) { c.drawlinefar(-(int64_t(1) << 50), 2, 5, 2); }, 1},
        {"drawthickline",
         [](mybitmap& c) {
             c.thickness = 6;
             c.drawthickline(5, 8, 9, 10);
         },
         1},
        {"drawthicklinefar",
         [](mybitmap& c) {
             c.thickness = 4;
             // The ends are far outside 32 bits, yet their distance, 2 to the 62nd, still fits in
             // int64_t.
             c.drawthicklinefar(1, int64_t(1) << 61, 1, -(int64_t(1) << 61));
         },
         1},
        {"disk", [](mybitmap& c) { c.disk(8, 8, 3); }, 1},
        {"fill", [](mybitmap& c) { c.fill(colourgreen); }, 1},
        {"clearwhite", [](mybitmap& c) { c.clearwhite(); }, 1},
        {"savebackup and restorebackup",
         [](mybitmap& c) {
             c.savebackup();
             c.restorebackup();
         },
         1},
        {"resize", [](mybitmap& c) { c.resize(16, 25); }, 2},
        {"paintspan", [](mybitmap& c) { c.paintspan(9, -5, 50, colourred); }, 0},
        {"put", [](mybitmap& c) { c.put(2, 3, colourred); }, 0},
    };
    for (const writecase& w : cases) {
        mybitmap c(16, 20);
        // Only the difference is checked, so the test doesn't depend on the count a new canvas
        // starts with.
        uint64_t before = c.generation;
        w.write(c);
        EXPECT_EQ(c.generation - before, w.counted) << w.name;
    }
}

namespace {

// A store that hands out its own buffers, or refuses, and counts.
struct teststore : pixelstore {
    bool refuse = false;
    // Owns the buffers until the store itself goes, so a released address stays valid to compare
    // and can't be handed out again.
    std::vector<std::unique_ptr<uint32_t[]>> given;
    std::vector<uint32_t*> released;
    uint32_t* allocate(int32_t w, int32_t h) override {
        if (refuse) return nullptr;
        // The buffer comes uninitialised, so a white picture in it shows that the canvas cleared
        // it.
        given.emplace_back(new uint32_t[size_t(w) * size_t(h)]);
        return given.back().get();
    }
    // Only notes the pointer; deleting it here would free it a second time when given is
    // destroyed.
    void release(uint32_t* p) override { released.push_back(p); }
};

}  // namespace

TEST(mybitmap, aStoreHoldsThePictureFromTheNextResizeAndGetsItBack) {
    // Declared before the canvas's inner block because the canvas keeps a plain pointer to it and
    // calls release from its destructor.
    teststore store;
    {
        mybitmap c(3, 2);
        c.store = &store;
        EXPECT_TRUE(store.given.empty());  // the picture so far stays on the heap
        c.resize(5, 4);
        ASSERT_EQ(store.given.size(), 1u);
        EXPECT_EQ(c.pixels.get(), store.given[0].get());
        EXPECT_EQ(c.rows[3], store.given[0].get() + 15);
        // Drawn and cleared like any canvas.
        for (int i = 0; i < 20; i++) ASSERT_EQ(c.pixels[i], 0xFFFFFFFFu);
        c.plot(4, 3, colourred);
        // Index 19 is row 3 of 5 pixels plus column 4, so the plot went straight into the store's
        // buffer.
        EXPECT_EQ(store.given[0][19], colourred);
        c.savebackup();
        c.clearwhite();
        c.restorebackup();
        EXPECT_EQ(store.given[0][19], colourred);
        // A new size gives the old picture back first; nothing is kept at
        // size 0.
        c.resize(2, 2);
        ASSERT_EQ(store.released.size(), 1u);
        EXPECT_EQ(store.released[0], store.given[0].get());
        EXPECT_EQ(c.pixels.get(), store.given[1].get());
        c.resize(0, 7);
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(store.released.size(), 2u);
        EXPECT_EQ(store.given.size(), 2u);
        // Takes the third buffer, given[2], which is still in use when the block ends.
        c.resize(1, 1);
    }
    // The canvas's end gives back its last picture.
    ASSERT_EQ(store.released.size(), 3u);
    EXPECT_EQ(store.released[2], store.given[2].get());
}

TEST(mybitmap, aStoreThatCannotAllocateLeavesThePictureOnTheHeap) {
    teststore store;
    store.refuse = true;
    mybitmap c(1, 1);
    c.store = &store;
    c.resize(6, 5);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.width, 6);
    c.plot(5, 4, colourblue);
    EXPECT_EQ(c.rows[4][5], colourblue);
    c.resize(2, 2);
    // A picture that came from the heap must not be passed to release, even though the canvas has
    // a store set.
    EXPECT_TRUE(store.released.empty());
}
