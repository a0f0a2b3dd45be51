#include "editor/pageredraw.h"

#include <algorithm>
#include <cstring>

#include "canvas/mybitmap.h"
#include "font/charcache.h"
#include "font/viewport.h"

bool drawnpage::sameplace(const drawnpage& o) const {
    return pixels == o.pixels && canvaswidth == o.canvaswidth && canvasheight == o.canvasheight &&
           left == o.left && top == o.top && right == o.right && bottom == o.bottom &&
           charwidth == o.charwidth && charheight == o.charheight && lineheight == o.lineheight &&
           columns == o.columns && visiblelines == o.visiblelines && textcolour == o.textcolour &&
           fontnumber == o.fontnumber &&
           std::memcmp(&strokewidth, &o.strokewidth, sizeof strokewidth) == 0 &&
           glyphlessboxes == o.glyphlessboxes && rows.size() == o.rows.size();
}

namespace {

// The rows of strip i of a band of rows 0 .. h cut into screen rows of lh.
struct striprows {
    int32_t top, bottom;
};
striprows strip(int32_t i, int32_t lines, int32_t lh, int32_t h) {
    if (i < lines) return {i * lh, (i + 1) * lh - 1};
    return {lines * lh, h};
}

}  // namespace

void pageredraw::fillcache(const viewport& port, const drawnpage& page,
                           const std::function<void()>& meanwhile) {
    pagechars.clear();
    bool plain = page.fontnumber == 0;
    for (size_t i = 0; i < page.rows.size(); i++) {
        const drawnrow& row = page.rows[i];
        int32_t y0 = int32_t(i) * page.lineheight;
        for (const drawnitem& d : row.items)
            pagechars.push_back({d.column * page.charwidth,
                                 y0,
                                 {d.bytes[0], d.bytes[1], 0},
                                 !d.isbreak && !plain,
                                 d.isbreak ? 0 : row.thickness});
    }
    filler.fill(port, pagechars, 2 * page.charwidth, page.charheight, meanwhile);
}

void pageredraw::drawall(viewport& port, drawnpage& page, pagepainter& paint, bool cleared) {
    mybitmap* c = port.canvas();
    int32_t h = port.bottom - port.top;
    if (!cleared) paint.clearrows(0, h);
    // Lines, each noting whether it stayed inside its strip.
    bool inside = c != nullptr;
    for (int32_t i = 0; i < page.textrows; i++) {
        if (c) port.on->written.forget();
        paint.paintrow(page.rows[size_t(i)], i, false);
        if (c) {
            striprows s = strip(i, page.visiblelines, page.lineheight, h);
            if (!port.on->written.within(port.top + s.top, port.top + s.bottom)) inside = false;
        }
    }
    // Scroll thumb.
    if (page.thumbtop <= page.thumbbottom) paint.paintthumb(page.thumbtop, page.thumbbottom, false);
    page.valid = inside;
}

bool pageredraw::drawchanged(viewport& port, drawnpage& page, pagepainter& paint) {
    mybitmap* c = port.canvas();
    writtenrows& written = port.on->written;
    int32_t h = port.bottom - port.top;
    // What others drew since the last draw: the rows drawn through the
    // surface, and every row after a drawing operation of the canvas.
    writtenrows dirty = written;
    if (c->generation != generation) dirty.note(0, c->height - 1);
    int32_t strips = int32_t(page.rows.size());
    for (int32_t i = 0; i < strips; i++) {
        const drawnrow& row = page.rows[size_t(i)];
        striprows s = strip(i, page.visiblelines, page.lineheight, h);
        int32_t oldtop = std::max(drawn.thumbtop, s.top);
        int32_t oldbottom = std::min(drawn.thumbbottom, s.bottom);
        int32_t newtop = std::max(page.thumbtop, s.top);
        int32_t newbottom = std::min(page.thumbbottom, s.bottom);
        bool thumbsame = (oldtop > oldbottom && newtop > newbottom) ||
                         (oldtop == newtop && oldbottom == newbottom);
        bool dirtystrip = dirty.meets(port.top + s.top, port.top + s.bottom);
        const drawnrow& old = drawn.rows[size_t(i)];
        if (!dirtystrip && thumbsame && row == old) continue;
        // Brush characters' blended edges do not come off by drawing them
        // again in the background: their strip is cleared.
        if (dirtystrip || port.brushdrawn()) {
            paint.clearrows(s.top, s.bottom);
        } else {
            // Every pixel of the strip that is not white now belongs to
            // the old row or the old thumb.
            paint.paintrow(old, i, true);
            paint.paintthumb(oldtop, oldbottom, true);
        }
        written.forget();
        paint.paintrow(row, i, false);
        if (!written.within(port.top + s.top, port.top + s.bottom)) return false;
        paint.paintthumb(newtop, newbottom, false);
    }
    // The thumb's rows outside the band: the straightforward draw blends
    // them every time (a blend into blended pixels changes nothing).
    paint.paintthumb(page.thumbtop, std::min(page.thumbbottom, -1), false);
    paint.paintthumb(std::max(page.thumbtop, h + 1), page.thumbbottom, false);
    page.valid = true;
    return true;
}

void pageredraw::draw(viewport& port, drawnpage page, pagepainter& paint, redrawrequest how) {
    mybitmap* c = port.canvas();
    int32_t h = port.bottom - port.top;
    // Strips that tile the band, drawn by a row that spans the canvas: only
    // then does every pixel a row draws lie in its strip's rows, which the
    // surface's written rows tell.
    bool tiled = c && !c->empty() && page.lineheight >= 1 && page.visiblelines >= 0 &&
                 int64_t(page.visiblelines) * page.lineheight <= int64_t(h) + 1 && port.left == 0 &&
                 port.right >= c->width - 1;
    bool cached = port.on && charcacheusable(*port.on);
    bool changesonly = how.onlychanges && tiled && drawn.valid && drawn.sameplace(page) && cached;
    paint.rowsnow(page, c ? c->thickness : 0);
    // A whole redraw clears the band while the characters are recorded.
    bool cleared = false;
    if (how.recordahead) {
        std::function<void()> clear;
        if (!changesonly)
            clear = [&] {
                paint.clearrows(0, h);
                cleared = true;
            };
        fillcache(port, page, clear);
    }
    if (changesonly && !drawchanged(port, page, paint)) {
        // Drawn again from the thickness the strips drawn left.
        paint.rowsnow(page, c->thickness);
        drawall(port, page, paint, false);
    } else if (!changesonly) {
        drawall(port, page, paint, cleared);
    }
    drawn = std::move(page);
    drawn.valid = drawn.valid && tiled && cached;
    if (c) {
        port.on->written.forget();
        generation = c->generation;
    }
}
