// A cache of the pixels single characters plot, so that a page redrawn with
// nothing changed replays rows of pixels instead of building stroke outlines
// and walking lines again.
//
// Why a set of pixels is enough: a character drawn in one pen colour leaves
// the canvas as a function of the set of pixels it plots, not of their
// order or of how often each is plotted (`mybitmap::plot`: an opaque pen
// sets each to the colour; a translucent one blends each pixel not yet
// marked, once, and marks it). The set, as spans, therefore replays the
// drawing exactly, for any pen colour and any picture below it.
//
// The set depends on everything that places the character's lines: the
// glyph, the cell's position relative to the viewport (the outline geometry
// is computed there, so its rounding depends on it), the viewport's
// position on the canvas, the cell size, the stroke width and style, the
// canvas thickness, and the canvas size (the set is clipped to the canvas).
// All of these are the key, so a change of any of them simply misses.
// Only the built-in font is cached: another font's tables may change under
// the same address.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "canvas/mybitmap.h"

// Character cache capacities.
constexpr int64_t maxcachedspans = 1 << 20;  // spans of all entries together (12 MiB)
constexpr int32_t maxcachedchars = 16384;    // entries
// Widest and highest canvas whose characters are recorded, pixels: the
// recorder's mask holds one byte per pixel of the canvas.
constexpr int64_t maxrecordedpixels = int64_t(4096) * 4096;

// Canvas row y, columns x0 .. x1 inclusive.
struct pixelspan {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

struct charkey {
    int32_t glyph;      // stream position of the glyph
    int32_t style;      // fontnumber for smooth characters, -1 for portglyph
    uint64_t penwidth;  // bits of the stroke width (0 for portglyph)
    int32_t x, y;       // cell origin relative to the viewport
    int32_t left, top;  // the viewport on the canvas
    int32_t width, height;
    int32_t thickness;
    int32_t canvaswidth, canvasheight;
    bool operator==(const charkey&) const = default;
};

// A byte of the recorder's mask: a type of its own, so that the compiler
// knows writes to the mask change no other field (a char may alias anything).
enum class maskbyte : uint8_t { clear = 0, set = 1 };

// Collects the pixels of one character instead of plotting them. Spans must
// lie on the canvas it was started for.
struct pixelrecorder {
    int32_t width = 0, height = 0;
    // width * height, 1 where recorded; zero pages from calloc, so only the
    // rows characters touch become resident.
    std::unique_ptr<maskbyte[], void (*)(void*)> mask{nullptr, free};
    // The touched box: columns xlo .. xhi, rows ylo .. yhi (empty: xlo > xhi).
    int32_t xlo = 0, xhi = -1, ylo = 0, yhi = -1;

    // False when the canvas is too big to record (draw straight instead).
    bool start(int32_t w, int32_t h);
    void add(int32_t y, int32_t x0, int32_t x1) {
        maskbyte* m = mask.get() + size_t(y) * size_t(width);
        if (x1 - x0 <= 2) {
            // The common dash of 1 to 3 pixels, without a call to memset.
            m[x0] = maskbyte::set;
            m[x0 + (x1 - x0) / 2] = maskbyte::set;
            m[x1] = maskbyte::set;
        } else {
            memset(static_cast<void*>(m + x0), 1, size_t(x1 - x0 + 1));
        }
        xlo = x0 < xlo ? x0 : xlo;
        xhi = x1 > xhi ? x1 : xhi;
        ylo = y < ylo ? y : ylo;
        yhi = y > yhi ? y : yhi;
    }
    // The recorded pixels as spans, row by row, left to right; clears the
    // mask for the next character.
    std::vector<pixelspan> finish();
};

// Plots the spans with the colour by the rule of mybitmap::plot.
void replayspans(mybitmap& c, const pixelspan* spans, size_t n, uint32_t colour);

// Whether characters of the current font may be cached (the built-in font,
// and the cache switched on).
bool charcacheusable();
// Replays the entry for key with the colour; false when there is none.
bool replaycachedchar(const charkey& key, mybitmap& c, uint32_t colour);
// Stores an entry; when the cache would pass a capacity it is emptied first.
void storecachedchar(const charkey& key, std::vector<pixelspan>&& spans);
// Forgets every entry.
void clearcharcache();
// Switches the cache off (drawing goes the straightforward way, the entries
// stay) or on; for tests comparing the two. On at start.
void setcharcache(bool on);
// Entries and spans held, for tests.
int32_t charcacheentries();
int64_t charcachespans();
