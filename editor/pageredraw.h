// The editor's page redraw: a page of screen rows drawn on a band of the
// canvas, each row in a strip of the band, and remembered, so that the next
// draw paints only the strips whose record, scroll thumb or pixels changed.
//
// The canvas is asked only for pixels. What others drew over the band since
// the last draw is told by the surface the band is drawn on, which notes the
// rows its viewports write (font/viewport.h `writtenrows`), and by the
// canvas's generation, which counts its own drawing operations (the
// flight's frames, fills, restores and resizes): a strip met by a noted row,
// or every strip after any counted operation, is cleared and drawn again.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

#include "font/cachefill.h"

struct viewport;

// Selection marks: columns 0 .. 300 + 3.
constexpr int32_t maxmarkcolumns = 304;

// What one screen row drew: the glyphs and line-break marks (at a display
// column), the end block, the cursor and selection bars, and the canvas
// thickness its glyphs were drawn with. Two rows with equal records draw
// the same pixels.
struct drawnitem {
    int32_t column;
    char bytes[2];
    bool isbreak;
    bool operator==(const drawnitem&) const = default;
};
struct drawnrow {
    int32_t thickness = 0;
    std::vector<drawnitem> items;
    int32_t endcolumn = -1;  // the end-of-text block's column, -1 for none
    std::bitset<maxmarkcolumns> marks;
    bool operator==(const drawnrow&) const = default;
};

// A page: everything the pixels of the band depend on, and a record per
// band strip (strip i holds screen row i; the last one the rows below the
// last whole line). Valid only while every row's pixels stayed inside its
// strip.
struct drawnpage {
    bool valid = false;
    const uint32_t* pixels = nullptr;
    int32_t canvaswidth = 0, canvasheight = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t charwidth = 0, charheight = 0, lineheight = 0, columns = 0, visiblelines = 0;
    uint32_t textcolour = 0;
    int32_t fontnumber = 0;
    double strokewidth = 0;
    bool glyphlessboxes = false;
    // The scroll thumb's rows relative to the band (none: top > bottom).
    int32_t thumbtop = 0, thumbbottom = -1;
    // The screen rows that hold a display line (0 .. textrows - 1).
    int32_t textrows = 0;
    std::vector<drawnrow> rows;
    // Drawn at the same place with the same metrics and style.
    bool sameplace(const drawnpage& o) const;
};

// What paints the pieces of a page (the editor), through the viewport the
// page is drawn on; rows relative to the band.
struct pagepainter {
    // Every strip's record in page, the first drawn with the canvas
    // thickness t (each later one with the thickness the one before left).
    virtual void rowsnow(drawnpage& page, int32_t t) const = 0;
    // Rows top .. bottom of the band painted in the background colour.
    virtual void clearrows(int32_t top, int32_t bottom) = 0;
    // A row record drawn at screen row r, or its pixels painted in the
    // background colour.
    virtual void paintrow(const drawnrow& row, int32_t r, bool erase) = 0;
    // The scroll thumb's rows top .. bottom, in its colour or the background.
    virtual void paintthumb(int32_t top, int32_t bottom, bool erase) = 0;

  protected:
    ~pagepainter() = default;
};

// How a page is to be drawn: the fast paths the redraw may take, each
// switched off for the tests that compare it with the straightforward draw.
struct redrawrequest {
    // Only the strips that changed, when the last page lay at the same
    // place; off: every draw clears and draws the whole band.
    bool onlychanges = true;
    // The characters missing from the character cache recorded before the
    // page is drawn, on the fill pool's threads while the band is cleared;
    // off: recorded one by one as the page is drawn.
    bool recordahead = true;
};

class pageredraw {
  public:
    // Draws page (everything but its rows, which paint.rowsnow fills) on
    // port: the picture of clearing the band and drawing every row and the
    // scroll thumb. Remembers the page, and empties the surface's note of
    // written rows, for the next draw.
    void draw(viewport& port, drawnpage page, pagepainter& paint, redrawrequest how);

  private:
    drawnpage drawn;
    // The canvas's generation when the last draw ended.
    uint64_t generation = 0;
    // The characters of the page being drawn, for the cache filler.
    std::vector<pagechar> pagechars;
    cachefiller filler;

    // Records the characters of page's rows that the cache lacks; calls
    // meanwhile (when set) once while the cache filler's workers record.
    void fillcache(const viewport& port, const drawnpage& page,
                   const std::function<void()>& meanwhile);
    // The straightforward redraw of the whole band (page not valid when a
    // row drew outside its strip); cleared: the band is white already.
    void drawall(viewport& port, drawnpage& page, pagepainter& paint, bool cleared);
    // Redraws only the strips whose record, scroll thumb or pixels changed;
    // false (some strips drawn) when a row drew outside its strip.
    bool drawchanged(viewport& port, drawnpage& page, pagepainter& paint);
};
