// The brush style: characters as filled, antialiased shapes. A hanzi with a
// brush glyph (font/brush.h) is the union of its strokes' outlines; any
// other character is the centre lines of its stroke glyph drawn with a
// round pen. Both are rasterised by FreeType's outline renderer into a
// coverage mask (0 .. 255 a pixel, nonzero fill, so that overlapping
// strokes leave no holes), which is blended into the canvas with the pen
// colour: pixel = pen * coverage + pixel * (1 - coverage) a channel, by the
// canvas's colour rule (a partly covered pixel is a blend and is marked so;
// see canvas/mybitmap.h).
//
// A cell moved by whole pixels moves its mask with it, so masks are kept
// per character and cell size (brushcache) and replayed anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct brushstroke;
struct currentfont;
struct mybitmap;
struct viewport;

// Bytes of coverage masks a brushcache keeps (it starts again when full).
constexpr size_t maxbrushbytes = size_t(64) << 20;

// Width of the round pen of a character without a brush glyph, as a share
// of the cell's height, and its least width in pixels.
constexpr double brushpenshare = 0.06;
constexpr double brushpenleast = 1.0;

// Closed contours of lines and quadratics in pixels (x right, y down), to
// be filled by the nonzero rule: the points of every contour in order (on:
// on the curve; otherwise the control point of the quadratic from the point
// before it to the point after it), a contour's last point joined back to
// its first, ends[i] the index of contour i's last point. Every contour the
// builders below add runs clockwise on the screen, so that overlapping ones
// fill their union.
struct brushshape {
    struct point {
        double x, y;
        bool on;
    };
    std::vector<point> points;
    std::vector<int32_t> ends;

    void clear() {
        points.clear();
        ends.clear();
    }
    void add(double x, double y, bool on) { points.push_back({x, y, on}); }
    // Ends the contour of the points added since the last one (none: no
    // contour).
    void close() {
        int32_t last = int32_t(points.size()) - 1;
        if (last >= (ends.empty() ? 0 : ends.back() + 1)) ends.push_back(last);
    }
};

// Adds the outline of a brush stroke (font/brush.h) as one contour, its
// grid point (x, y) at (x * sx + dx, y * sy + dy); an outline of fewer than
// four points adds nothing.
void addbrushoutline(brushshape& s, const brushstroke& stroke, double sx, double sy, double dx,
                     double dy);
// Adds a pen line from a to b of radius r: one convex contour, two half
// circles joined.
void addpenline(brushshape& s, double ax, double ay, double bx, double by, double r);

// Fills contours into a canvas, all of those gathered between two fills at
// once (overlapping contours fill their union), antialiased, blended with
// the colour by the canvas's colour rule and clipped to the canvas. The
// points are canvas pixels; a contour with a coordinate beyond
// +-brushfillreach pixels (or not a number) is left out. A filler keeps its
// buffers from fill to fill; one thread uses a filler at a time.
constexpr double brushfillreach = 1 << 20;
class brushfiller {
  public:
    brushfiller();
    ~brushfiller();
    brushfiller(const brushfiller&) = delete;
    brushfiller& operator=(const brushfiller&) = delete;

    void add(double x, double y, bool on);
    // Ends the contour of the points added since the last one.
    void close();
    // Fills what was gathered into the canvas (nothing into an empty one)
    // and starts gathering anew. Counts as one drawing operation of the
    // canvas when it writes a pixel.
    void fill(mybitmap& canvas, uint32_t colour);

  private:
    struct gathered;
    std::unique_ptr<gathered> g;
};

// The covered pixels of a mask row: columns x0 .. x1 - 1 hold them all
// (none when x0 >= x1).
struct coveragerow {
    int32_t x0, x1;
};

// Coverage of the pixels of a character: row r, column k of the mask is the
// pixel (left + k, top + r) relative to the cell's origin.
struct coveragemask {
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> cover;     // width * height, row by row
    std::vector<coveragerow> rows;  // height entries (see findrows)
    // Sets rows from cover.
    void findrows();
};

// The brush picture of the code in a cell of width x height pixels (height
// 0: the width) at the origin, from font (whose glyph for the code is drawn
// where it has no brush glyph or is not the built-in font). An empty mask
// for a code with neither, or a cell outside mincell .. maxcell.
void brushmask(const currentfont& font, uint16_t code, int32_t width, int32_t height,
               coveragemask& out);

// The brush picture of the given strokes (a brush glyph's, or some of
// them) in a cell of width x height pixels (height 0: the width) at the
// origin: what brushmask gives for a code whose brush glyph they are. An
// empty mask for no strokes or a cell outside mincell .. maxcell.
void brushstrokesmask(const std::vector<brushstroke>& strokes, int32_t width, int32_t height,
                      coveragemask& out);

// Blends the mask of a cell whose origin is (x, y) in the viewport's
// coordinates into the canvas with colour (its opacity times the coverage),
// clipped to the canvas; the rows written are noted in the viewport's
// surface (the canvas's generation stays).
void blendmask(mybitmap& canvas, const viewport& port, const coveragemask& mask, int64_t x,
               int64_t y, uint32_t colour);

// Masks by font, code and cell size; safe for several threads.
class brushcache {
  public:
    // The mask brushmask gives, made once.
    std::shared_ptr<const coveragemask> mask(const currentfont& font, uint16_t code, int32_t width,
                                             int32_t height);
    // Bytes of coverage held, and the masks.
    size_t bytes() const;
    size_t size() const;
    void clear();

  private:
    struct key {
        const currentfont* font;
        uint16_t code;
        int32_t width, height;
        bool operator==(const key&) const = default;
    };
    struct keyhash {
        size_t operator()(const key& k) const;
    };
    mutable std::mutex lock;
    std::unordered_map<key, std::shared_ptr<const coveragemask>, keyhash> masks;
    size_t held = 0;
};

// Makes sure the surface's brush cache holds the mask drawbrushchar draws
// for the character, and draws nothing (several threads may do this at
// once). False when there is no cache to fill, the font is no font or text
// is null.
bool cachebrushchar(const viewport& port, const char* text, int32_t width, int32_t height);

// The character that starts at text in the brush style, its cell at (x, y)
// (height 0: the width), through the surface's brush cache where it has
// one. Throws std::runtime_error("error to get font") when the font in
// force is no font.
void drawbrushchar(const viewport& port, int64_t x, int64_t y, const char* text, int32_t width,
                   int32_t height);
