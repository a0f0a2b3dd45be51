// A rectangle of the canvas with drawing operations relative to its
// top-left corner: a point (x, y) lands on canvas pixel (left + x, top + y).
// Drawing goes to the canvas of the viewport's surface (nothing is drawn
// without one) with its pen colour and thickness, and is clipped to the
// canvas only, not to the rectangle. Lines that reach far beyond the canvas
// cost only the points that land near it.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "font/font.h"
#include "font/outline.h"

class brushcache;
class charcache;
class fillpool;
struct mybitmap;
struct recordtarget;
struct settings;

// Rows of a canvas written since the note was last emptied (none while
// top > bottom).
struct writtenrows {
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;

    void note(int32_t t, int32_t b) {
        top = t < top ? t : top;
        bottom = b > bottom ? b : bottom;
    }
    void forget() { *this = writtenrows{}; }
    bool none() const { return top > bottom; }
    // No row outside t .. b written.
    bool within(int32_t t, int32_t b) const { return none() || (top >= t && bottom <= b); }
    // Some row of t .. b may have been written.
    bool meets(int32_t t, int32_t b) const { return !none() && top <= b && bottom >= t; }
};

// What viewports draw on: the canvas, the settings that shape smooth
// characters (stroke style and width), the font of the characters, and the
// character cache with the threads that fill it ahead of a page. The
// program keeps one for its canvas window, with its own cache and threads;
// every viewport of its views points at it.
struct surface {
    mybitmap* canvas = nullptr;         // null: nothing is drawn
    const settings* set = nullptr;      // null: the start values
    const currentfont* font = nullptr;  // null: the built-in font
    charcache* chars = nullptr;         // null: characters are drawn straight
    fillpool* fillers = nullptr;        // null: pages are filled on the caller alone
    // False: characters are drawn the straightforward way, never through
    // the character cache (for tests comparing the two).
    bool cachechars = true;
    brushcache* brushes = nullptr;  // null: brush characters are drawn straight
    // The rows of the canvas that drawing through this surface wrote (at
    // least those), since whoever reads the note last emptied it. Writes
    // by the canvas's own drawing operations are counted in its generation
    // instead.
    writtenrows written{};

    // The font characters are drawn in.
    const currentfont& drawfont() const { return font ? *font : builtinfont(); }
};

// A free character cache entry's least line end relative to its cell,
// which tells the cells it can be moved to (see font/charcache.h).
struct cachereach {
    bool known = false;
    int64_t minx = 0, miny = 0;
};

struct viewport {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // inclusive
    int32_t bottom = 0;  // inclusive
    bool redhorizontals = false;
    surface* on = nullptr;  // not owned

    viewport() = default;
    // Stored normalised: left <= right, top <= bottom.
    viewport(int32_t l, int32_t t, int32_t r, int32_t b);
    viewport(surface* s, int32_t l, int32_t t, int32_t r, int32_t b);

    // The canvas drawn on, or null.
    mybitmap* canvas() const { return on ? on->canvas : nullptr; }
    // The settings in force (the start values without a surface's own).
    const settings& drawsettings() const;
    // The font in force (the built-in one without a surface's own).
    const currentfont& drawfont() const { return on ? on->drawfont() : builtinfont(); }
    // Whether characters are drawn in the brush style (font/brushdraw.h):
    // the style in force, and no red horizontals asked for.
    bool brushdrawn() const;

    // One-pixel Bresenham line, both end points, first to second.
    void portline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Rows y - c + 1 .. y + c - 1 of a disk of radius c = thickness / 2
    // (at least 1): a three-pixel dash for thickness 0 .. 3.
    void portdot(int32_t x, int32_t y);
    // A portdot at every point of portline's walk.
    void portthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Text is GBK; width and height are the character cell in pixels, a
    // height of 0 meaning the width (portsmoothchar takes it as it is).
    // Both throw std::runtime_error("error to get font") when the font in
    // force is no font.
    void portchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height);
    void portsmoothchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height);
    // Makes sure the character cache holds what portchar (smooth false) or
    // portsmoothchar (smooth true) would replay for the character with its
    // cell at (x, y) on a canvas of the given thickness, recording what is
    // missing, and draws nothing: the canvas (its size) is only read, so
    // several threads may do this at once for a canvas nothing draws on
    // meanwhile. reach gets the free entry's least line end where there is
    // one. Does nothing for characters those calls do not cache (and no
    // error for a font that is no font).
    void cachechar(int64_t x, int64_t y, const char* text, int32_t width, int32_t height,
                   bool smooth, int32_t thickness, cachereach& reach) const;
    // Every character up to the terminating zero, a two-byte one advancing x
    // by width, a one-byte one by width / 2. Draws nothing unless the width
    // and the height (0: the width) are within mincell .. maxcell. A lead byte just
    // before the terminating zero is the last character.
    void portstring(int32_t x, int32_t y, const char* text, int32_t width, int32_t height);
    // The box a character without a glyph shows as: the outline of a
    // rectangle inside the cell at (x, y) (height 0: the width), inset by
    // 1 / noglyphinset of the cell on each side, in the pen colour, thick
    // when the canvas thickness is 2 or more. Nothing for a cell outside
    // mincell .. maxcell.
    void portnoglyph(int64_t x, int64_t y, int32_t width, int32_t height);
    // White face, yellow frame; leaves the pen black. Works from the edges
    // as they are: right < left or bottom < top clears from the negative
    // extent to 0.
    void clear();

    // The glyph drawers behind portchar, for the glyph at stream position
    // glyph of the font in force; H = height, or width when height is 0.
    //   portglyph       thin, points at truncate(v + 0.5)
    //   portglyphred    thin, points at truncate(v); a stroke whose first
    //                   segment is mostly horizontal in red, the others in
    //                   the pen colour found on entry (the pen is left at
    //                   the last stroke's colour)
    //   portglyphthick  portthickline, points at truncate(v)
    // with v = xc * width / 128 + x and yc * H / 128 + y.
    void portglyph(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height);
    void portglyphred(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height);
    void portglyphthick(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height);

    // portline and portthickline for points far outside the int32 range
    // (ends beyond +-2^60 are clamped there).
    void portlinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void portthicklinefar(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void portdotfar(int64_t x, int64_t y);

    // --- for tests ------------------------------------------------------
    // Builds the outline of the stroke that starts at stream position cursor
    // for a pen w pixels wide (font points at xc * width / 128 + x and
    // yc * height / 128 + y) and draws it as one open polyline of
    // portthicklines, each end at truncate(v + 0.5). A stroke of more than
    // maxoutlinestrokepoints points is outlined over its first
    // maxoutlinestrokepoints points only; n, endsglyph and next still
    // describe the whole stroke. Lines with a coordinate that is not a
    // number are skipped.
    // withcentre false leaves out the lines along the stroke's centre (entries
    // 10(s - 1) to 10(s - 1) + 1), which every width draws alike. built (when
    // given) gets the outline in viewport coordinates: 10n - 9 points for the
    // n points drawn, none when nothing is drawn.
    strokeoutlineresult strokeoutline(int64_t x, int64_t y, int32_t cursor, int32_t width,
                                      int32_t height, double w, bool withcentre = true,
                                      std::vector<outlinepoint>* built = nullptr);

  private:
    // The drawing routines on a target: the canvas (canvastarget in
    // viewport.cpp) or the character cache's recorder (recordtarget,
    // font/charcache.h). A target gives its area (width, height), the
    // canvas thickness in force, span(y, x0, x1) for a row of pixels,
    // line(x0, y0, x1, y1, r) for a walk widened by r (0 or 1) columns,
    // both in area coordinates, and end(x, y) for every line end in
    // viewport coordinates. The portline, portdot and portthickline families
    // above are these on the canvas.
    template <class target>
    void linefar(target& to, int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
    template <class target>
    void dotfar(target& to, int64_t x, int64_t y) const;
    template <class target>
    void thicklinefar(target& to, int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
    // portglyph on a target.
    template <class target>
    void glyphlines(target& to, int64_t x, int64_t y, int32_t glyph, int32_t width,
                    int32_t height) const;
    // The outline o of count entries, moved to the cell at (x, y) in whole
    // pixels, drawn as strokeoutline draws it.
    template <class target>
    void outlinelines(target& to, const outlinepoint* o, int32_t count, int64_t x, int64_t y,
                      bool withcentre, int32_t* pixels) const;
    // The outlines of every stroke of the glyph at stream position cursor
    // (portsmoothchar without the lookup and the cache).
    template <class target>
    void smoothglyph(target& to, int64_t x, int64_t y, int32_t cursor, int32_t width,
                     int32_t height, outlinescratch& scratch) const;
    // The stroke that starts at stream position cursor, for a cell of
    // width x height at the origin, in frame (the first
    // maxoutlinestrokepoints points); n, endsglyph and next as
    // strokeoutline gives them.
    strokeoutlineresult strokeframe(int32_t cursor, int32_t width, int32_t height,
                                    outlineframe& frame) const;
    void portcharat(int64_t x, int64_t y, const char* text, int32_t width, int32_t height);
    // For a four-byte character (which has no glyph; text holds at least its
    // first two bytes), and where the settings ask for it for any glyphless
    // one (font/glyphless.h): the outline of a box inside the cell, in the
    // pen colour, and true. False, drawing nothing, for any other text.
    bool portnoglyphbox(int64_t x, int64_t y, const char* text, int32_t width, int32_t height);
    // The thin glyph at stream position glyph (portglyph) and the smooth
    // one at cursor (smoothglyph) through the character cache on c, for
    // the canvas thickness t; with only set, recorded into the cache where
    // missing and not drawn (see cachechar).
    void plaincached(int64_t x, int64_t y, int32_t glyph, int32_t width, int32_t height, int32_t t,
                     mybitmap& c, cachereach* only) const;
    void smoothcached(int64_t x, int64_t y, int32_t cursor, int32_t width, int32_t height,
                      int32_t t, mybitmap& c, cachereach* only) const;
};
