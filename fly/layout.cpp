/*
 * Places a line of text as character boxes along the top of the canvas and turns it into drawn
 * glyphs, or into stroke records and a text dump of their path points. Drawing and record making
 * share one box check and one placement walk, so a glyph and its records get the same x. Records
 * are appended to what the stores already hold, and the dump is then written from the stores.
 */
#include "fly/layout.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "canvas/mybitmap.h"
#include "fly/flightstroke.h"
#include "font/brushdraw.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/glyphdraw.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "views/numbers.h"
#include "views/privatefile.h"

namespace {

// Walks the text by the placement: each(x, code, twobyte, bytes of the
// character) with x the left edge of its box. Stops before a box would start
// beyond the int32 range.
template <class fn>
void placechars(const char* text, int32_t w, fn each) {
    // Kept in 64 bits so that the step past the last box cannot overflow; the check below leaves
    // room for a whole box before x is narrowed.
    int64_t x = 0;
    forgbkchars(text, [&](const char* at, bool wide) {
        if (x > INT32_MAX - int64_t(maxflightbox)) return false;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
        each(int32_t(x), charcode(at), wide, p);
        // Half widths round down: with w = 25, a one-byte character at 0 is followed by a box at
        // 12, and a two-byte one there by a box at 37.
        x += wide ? w : w / 2;
        return true;
    });
}

}  // namespace

bool flightbox(const settings& set, int32_t& w, int32_t& h) {
    w = set.flightcharwidth.load();
    h = set.flightcharheight.load();
    if (h == 0) h = w;
    return w >= minflightbox && w <= maxflightbox && h >= minflightbox && h <= maxflightbox;
}

void drawflighttext(const currentfont& font, mybitmap& canvas, const settings& set,
                    const char* text) {
    int32_t w, h;
    if (!flightbox(set, w, h)) return;
    // The brush style's characters, as the editor shows them.
    surface brushed{&canvas, &set, &font};
    viewport whole(&brushed, 0, 0, canvas.width - 1, canvas.height - 1);
    bool brush = set.fontnumber.load() == brushstyle;
    placechars(text, w, [&](int32_t x, uint16_t code, bool twobyte, const unsigned char* at) {
        char one[3] = {char(at[0]), twobyte ? char(at[1]) : '\0', '\0'};
        if (brush)
            drawbrushchar(whole, x, 0, one, w, h);
        else if (canvas.thickness > 1)
            drawcharstring(font, canvas, x, one, w, h);
        else
            drawcode(font, canvas, x, code, w, h);
    });
}

bool layoutflightstrokes(const currentfont& font, flightstores& st, const settings& set,
                         const char* text) {
    int32_t w, h;
    if (!flightbox(set, w, h)) return false;
    st.pieces.used = set.fontnumber.load() == brushstyle;
    placechars(text, w, [&](int32_t x, uint16_t code, bool twobyte, const unsigned char*) {
        if (!twobyte && code == ' ') return;
        // Taken before the records are added, so that [first, flightcount) is this character's.
        // The pieces must follow at once, because addglyphpieces does nothing when first is not
        // the number of pieces so far.
        int32_t first = st.flightcount;
        addglyphstrokes(font, st, set, x, code, w, h);
        addglyphpieces(font, st, first, code);
    });
    return true;
}

bool writestrokedump(const flightstores& st, const char* path) {
    std::string out;
    char line[96];
    cnumbers decimalpoint;
    for (int32_t i = 0; i < st.flightcount; i++) {
        const flightstroke& r = st.flightstrokes[i];
        for (int32_t k = 0; k < r.npath; k++) {
            double x = r.pathx[k] + r.centrex, y = r.pathy[k] + r.centrey;
            int n = k == 0 ? snprintf(line, sizeof line, "%d,%d\n", toint(x), toint(y))
                           : snprintf(line, sizeof line, "%f,%f\n", x, y);
            // snprintf returns the length it wanted, or a negative number on failure; the clamp
            // keeps the append inside line and turns a failure into no text.
            out.append(line, size_t(std::clamp(n, 0, int(sizeof line) - 1)));
        }
    }
    return replacefile(path, out, 0600);
}

void layoutflight(const currentfont& font, flightstores& st, const settings& set, const char* text,
                  const std::string& dump) {
    if (layoutflightstrokes(font, st, set, text) && !dump.empty()) {
        // A dump in a folder of its own only where that folder is private.
        std::string folder = folderof(dump);
        if (folder == "." || makeprivatefolder(folder)) writestrokedump(st, dump.c_str());
    }
}
