// The pixel canvas: a buffer of 32-bit pixels 0xAARRGGBB (blue in the low
// byte), row 0 at the top, x growing to the right, with a backup buffer of
// the same size, a table of row starts, the pen colour and the stroke
// thickness. Every drawing operation of the program ends in `plot`,
// `plotspan` or `put`.
//
// Colour rule: in a colour the top byte is the opacity (255 opaque). In a
// stored pixel the top byte 0xFE (`blendmarker`) marks a pixel written by a
// blend or by `fill`; a translucent pen never blends into such a pixel twice.
//
// Generation: every drawing operation of the canvas (plot, plotspan, the
// line primitives, fill, clearwhite, restorebackup, resize) adds one to
// `generation`; paintspan, put and writes through `rows` do not, and code
// that draws with them keeps its own account of what it wrote.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

// Canvas colours and markers.
constexpr uint32_t blendmarker = 0xFE;  // top byte of a blended pixel
constexpr uint32_t colourwhite = 0xFFFFFFFF;
constexpr uint32_t colourblack = 0xFF000000;
constexpr uint32_t colouryellow = 0xFFFFFF00;  // the background
constexpr uint32_t colourred = 0xFFFF0000;
constexpr uint32_t colourgreen = 0xFF00FF00;
constexpr uint32_t colourblue = 0xFF0000FF;

// Largest canvas accepted by construct and resize, in pixels per side.
// Bigger requests give an empty canvas instead of an allocation failure.
constexpr int32_t maxcanvasside = 32768;

// Where a canvas may keep its picture instead of the heap: memory that the
// desktop shows without a copy. allocate gives w x h pixels in rows of w
// (uninitialised), or null when it cannot; release takes back what allocate
// gave. Both are called only where the canvas is resized or destroyed.
struct pixelstore {
    virtual uint32_t* allocate(int32_t w, int32_t h) = 0;
    virtual void release(uint32_t* p) = 0;

  protected:
    ~pixelstore() = default;
};

// Pixel buffers: freed with free(), or given back to their store.
struct pixelfree {
    pixelstore* store = nullptr;  // null: the buffer came from the heap
    void operator()(uint32_t* p) const;
};
using pixelbuffer = std::unique_ptr<uint32_t[], pixelfree>;
// An uninitialised buffer of n pixels (null for n = 0 or when memory runs
// out). A buffer of 2 MiB or more is aligned to 2 MiB and offered to the
// kernel for huge pages, so that its first writes take a few page faults
// instead of one per 4 KiB.
pixelbuffer allocpixels(size_t n);

// blend() into every pixel of p[0, n) not yet marked, with a translucent
// colour (opacity below 255); the same pixels as plot() one by one.
void blendspan(uint32_t* p, int32_t n, uint32_t colour);

struct mybitmap {
    int32_t width = 0;
    int32_t height = 0;
    pixelbuffer pixels;                 // width * height, row-major
    pixelbuffer backup;                 // same size; undefined until savebackup
    std::unique_ptr<uint32_t*[]> rows;  // rows[y] == pixels.get() + y * width
    int32_t thickness = 1;              // 0 and 1 mean thin
    uint32_t pencolour = colourblack;
    // Where resizes put `pixels` (the backup stays on the heap); null, or a
    // store that cannot allocate, means the heap.
    pixelstore* store = nullptr;
    // Drawing operations so far (see the top of this file); never wraps.
    uint64_t generation = 0;

    mybitmap() = default;
    // A canvas of width x height white pixels; empty when either is <= 0.
    mybitmap(int32_t w, int32_t h);
    mybitmap(const mybitmap&) = delete;
    mybitmap& operator=(const mybitmap&) = delete;

    void destroy();
    // Replaces the buffers by white ones of the new size and resets pen and
    // thickness; width or height <= 0 (or above maxcanvasside) leaves the
    // canvas empty with width = height = 0.
    void resize(int32_t w, int32_t h);
    bool empty() const { return !pixels; }

    // One pixel by the colour rule; points outside the canvas are ignored.
    void plot(int32_t x, int32_t y, uint32_t colour) {
        generation++;
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        put(x, y, colour);
    }
    // plot for a point on the canvas, not counted in generation.
    void put(int32_t x, int32_t y, uint32_t colour) {
        uint32_t& p = rows[y][x];
        uint32_t a = colour >> 24;
        if (a == 255) {
            p = colour;
            return;
        }
        if ((p >> 24) == blendmarker) return;
        p = blend(p, colour, a);
    }
    // plot(x, y, colour) for x = x0 .. x1 on row y, the part on the canvas
    // only; the same pixels as plotting them one by one in any order.
    void plotspan(int32_t y, int32_t x0, int32_t x1, uint32_t colour) {
        generation++;
        paintspan(y, x0, x1, colour);
    }
    // plotspan, not counted in generation.
    void paintspan(int32_t y, int32_t x0, int32_t x1, uint32_t colour) {
        if (y < 0 || y >= height) return;
        if (x0 < 0) x0 = 0;
        if (x1 >= width) x1 = width - 1;
        if (x0 > x1) return;
        uint32_t* p = rows[y];
        uint32_t a = colour >> 24;
        if (a == 255) {
            if (colour == colourwhite)
                memset(p + x0, 0xFF, size_t(x1 - x0 + 1) * 4);
            else
                std::fill(p + x0, p + x1 + 1, colour);
            return;
        }
        blendspan(p + x0, x1 - x0 + 1, colour);
    }
    // Washes every non-zero pixel with the colour and marks it blended.
    void fill(uint32_t colour);
    // Sets every byte of the picture to 0xFF (opaque white).
    void clearwhite();
    void savebackup();
    void restorebackup();

    // Line primitives (lines.cpp). All plot with `pencolour`.
    // One-pixel Bresenham line, both end points included, plotted from the
    // first point to the second. Any int32 end points: only the part of the
    // line that lands on the canvas is walked.
    void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The same for end points beyond the int32 range (a wide character cell
    // far left or right); the differences of the ends must fit int64.
    void drawlinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    // Filled disk of rows cy - r + 1 .. cy + r.
    void disk(int32_t cx, int32_t cy, int32_t r);
    // The points of drawline, each stamped with the brush of radius
    // thickness / 2 (at least 1).
    void drawthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void drawthicklinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1);

    static uint32_t blend(uint32_t pixel, uint32_t colour, uint32_t a) {
        uint32_t r = (((colour >> 16) & 0xFF) * a + ((pixel >> 16) & 0xFF) * (255 - a)) / 255;
        uint32_t g = (((colour >> 8) & 0xFF) * a + ((pixel >> 8) & 0xFF) * (255 - a)) / 255;
        uint32_t b = ((colour & 0xFF) * a + (pixel & 0xFF) * (255 - a)) / 255;
        return (blendmarker << 24) | (r << 16) | (g << 8) | b;
    }
};

// A brush stamp: offsets (dx, dy) inside the box 0 .. 2r, listed column by
// column, ended by an entry whose dx is -1. Offset (r, r) is the centre.
struct brushoffset {
    int32_t dx;
    int32_t dy;
};
using brush = std::shared_ptr<const brushoffset[]>;

// The stamp of radius r, cached for the last radius asked for. Throws
// std::runtime_error("半径过小") for r < 1 and ("半径过大") for r > 20000.
// Safe to call from several threads: a caller keeps its stamp alive while
// another thread replaces the cache.
brush brushstamp(int32_t r);
