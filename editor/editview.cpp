/*
 * Holds the bytes of an edited text with its cursor and selection, and shows them on a canvas.
 * Events enter through onevent, which hands them to mouse, key, character or button; these move
 * the cursor with movecursorto or locate, or change the bytes through insertat and removerange,
 * which also note the change for undo. linestarts and attrs describe the text as of the last
 * layout, so an edit is followed by layout and then by locate, which derives line and column from
 * a byte position. draw passes a record of the page to redraw, along with the editor that
 * describes and paints its rows.
 */
#include "editor/editview.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "editor/wordmoves.h"
#include "font/charcache.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "font/settings.h"
#include "views/host.h"
#include "views/keys.h"
#include "views/statusline.h"

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char tab = '\t';

// Scroll thumb: rows above its position, pixels.
constexpr int32_t thumbrise = 15;

bool isletter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The layout walk over t[0, n) for `columns` display columns. Writes
// attrs (cleared by the caller) and starts when they are given; returns
// the number of display lines. When more than maxlinestarts - 1 lines
// would be needed, full is set and the rest of the text stays in the last
// line.
int32_t walklayout(const char* t, int32_t n, int32_t columns, uint8_t* attrs, int32_t* starts,
                   bool& full) {
    // i is the index of the current display line and c the columns taken on it. Starts never
    // decrease, but two may be equal: with 10 columns, a run of 10 letters at the start of the
    // text brings c to 10, so newline(0) stores 0 a second time and the first line holds no bytes.
    int32_t i = 0, c = 0;
    full = false;
    if (starts) starts[0] = 0;
    auto newline = [&](int32_t k) {
        // i stops at maxlinestarts - 2, which keeps the last entry of starts free for the closing
        // value n written after the loop.
        if (i + 1 > maxlinestarts - 2) {
            full = true;
            return;
        }
        i++;
        if (starts) starts[i] = k;
    };
    int32_t j = 0;
    while (j < n) {
        uint8_t b = uint8_t(t[j]);
        if (b == lf) {
            if (attrs) attrs[j] = attrlf;
            newline(j + 1);
            c = 0;
            j++;
        } else if (b & 0x80) {
            // A lead byte at the end pairs with the terminating zero.
            int32_t k = gbkfourbytes(t + j, size_t(n - j)) ? 4 : 2;
            // A lead byte at n - 1 marks attrs[n] as its trail byte, one past the text; layout
            // therefore counts length + 2 bytes as possibly marked.
            if (attrs) {
                attrs[j] = attrlead;
                for (int32_t q = 1; q < k; q++) attrs[j + q] = attrtrail;
            }
            c += 2;
            if (c >= columns) {
                newline(j);
                c = 2;
            }
            j += k;
        } else if (b == tab) {
            if (attrs) attrs[j] = attrtab;
            // A TAB may overshoot the line instead of wrapping: with 10 columns and c = 8, 9 < 10
            // holds and c becomes 12, so the TAB stays and the next character starts a new line.
            // With c = 9 the TAB itself moves down.
            if (c + 1 < columns) {
                c += 4;
            } else {
                newline(j);
                c = 4;
            }
            j++;
        } else if (isletter(b)) {
            // A word longer than a line is cut into runs of at most this many letters. The floor
            // of 1 makes j advance even when columns is zero or negative; otherwise the loop would
            // not end.
            int32_t most = std::max(columns, 1);
            int32_t run = 0;
            while (run < most && j + run < n && isletter(uint8_t(t[j + run]))) run++;
            c += run;
            if (c >= columns) {
                newline(j);
                c = run;
            }
            j += run;
        } else {
            c++;
            if (c >= columns) {
                newline(j);
                c = 1;
            }
            j++;
        }
    }
    // The closing entry lets callers take linestarts[k + 1] - linestarts[k] as the length of any
    // line, the last one included.
    if (starts) starts[i + 1] = n;
    return i + 1;
}

}  // namespace

editview::editview(program* w)
    : filename(zeroed<char>(maxfilename)),
      text(zeroed<char>(maxtext + 2)),
      savedtext(zeroed<char>(maxtext + 2)),
      attrs(zeroed<uint8_t>(maxtext + 2)),
      linestarts(zeroed<int32_t>(maxlinestarts)) {
    window = w;
    // Without a window the viewport has no canvas to draw on. The layout that follows gives
    // linestarts and linecount valid values before the first relayout.
    port = viewport(w ? &w->drawing : nullptr, 0, 0, 30, 30);
    layout();
}

// --- text buffer and cursor ---------------------------------------------------

bool editview::layout() {
    // The floors of 1 guard the divisions. One column is held back on the right for the scroll
    // thumb, which paintthumb draws at charwidth * columns: a view 800 pixels wide with charwidth
    // 12 gives 66 - 1 = 65 columns and a thumb at x = 780.
    int32_t cw = std::max(charwidth, 1), lh = std::max(lineheight, 1);
    columns = (port.right - port.left) / cw - 1;
    visiblelines = (port.bottom - port.top) / lh;
    // Only the bytes an earlier layout may have marked need clearing.
    memset(attrs.get(), 0, size_t(std::clamp(attrsextent, 0, maxtext + 2)));
    linecount = walklayout(text.get(), length, columns, attrs.get(), linestarts.get(), linesfull);
    attrsextent = std::clamp(length + 2, 0, maxtext + 2);
    return !linesfull;
}

// Runs the same walk as layout but writes no table, so a text can be tried against the line limit
// at the present width without disturbing the view.
bool editview::fits(const char* t, int32_t n) const {
    bool full = false;
    walklayout(t, n, columns, nullptr, nullptr, full);
    return !full;
}

// Puts the cursor at byte offset col of display line ln, both forced into range, then moves it off
// places where it may not stand. It neither scrolls nor touches anchor: draw pulls the anchor
// along unless selecting is set. It relies on linestarts and attrs from a current layout.
void editview::movecursorto(int32_t col, int32_t ln) {
    if (length == 0) {
        column = line = 0;
        return;
    }
    column = col;
    line = std::clamp(ln, 0, linecount - 1);
    int32_t s = linestarts[line];
    int32_t n = linestarts[line + 1] - s;
    if (line == linecount - 1 && col >= n) {
        column = n;
        cursor = length;
        return;
    }
    // Past the end of a line other than the last, the cursor goes to the line's last byte. For the
    // line "ab\r\n" and col 5, n is 4 and column becomes 3, the LF; the check for CR before LF
    // below then brings it to 2. A line without bytes gives -1, raised to 0 next.
    if (col >= n - 1) column = n - 1;
    if (column < 0) column = 0;
    cursor = s + column;
    if (attrs[cursor] & attrtrail) {
        int32_t lead = characterstart(cursor);
        column -= cursor - lead;
        cursor = lead;
    } else {
        // Steps over a whole run of CRs; if a LF follows, the code below goes back one, so the
        // cursor rests on the CR nearest the LF.
        while (cursor < length && text[cursor] == cr) {
            cursor++;
            column++;
        }
        // The end of a line is its CR, never the LF after it.
        if (cursor > 0 && cursor < length && text[cursor] == lf && text[cursor - 1] == cr) {
            cursor--;
            column--;
        }
    }
}

void editview::locate(int32_t p) {
    // The cursor never stands between CR and LF: the end of a line is its
    // CR, so that Backspace there takes the character before the break.
    if (p > 0 && p < length && text[p] == lf && text[p - 1] == cr) p--;
    // Only a position at or past the text's end scrolls the view here, and a negative one returns
    // it to the top. For a position in between, firstline is left alone and the caller scrolls.
    if (p < 0) {
        column = line = 0;
        firstline = 0;
        p = 0;
    } else if (p >= linestarts[linecount]) {
        p = std::min(p, length);
        line = linecount - 1;
        column = p - linestarts[line];
        if (line < firstline)
            firstline = line;
        else if (line >= firstline + visiblelines)
            firstline = line - visiblelines + 1;
    } else {
        // Takes the last line whose start is at or before p, so of two lines with equal starts the
        // later one, which holds the bytes, is chosen.
        int32_t i = 0;
        while (i + 1 < linecount && linestarts[i + 1] <= p) i++;
        line = i;
        column = p - linestarts[i];
    }
    cursor = p;
    // With selecting set the anchor stays where it was and the selection grows or shrinks; callers
    // must set selecting before they call.
    if (!selecting) anchor = p;
}

void editview::clickto(int32_t sc, int32_t sr) {
    int32_t ln = std::clamp(firstline + sr, 0, linecount - 1);
    int32_t s = linestarts[ln];
    int32_t n = linestarts[ln + 1] - s;
    int32_t v = 0;
    // v is the screen column where byte k begins and vv the last one it covers. A TAB at column 0
    // has vv = 3, so clicks on columns 0 to 3 hit the TAB and column 4 hits the byte after it. A
    // hit on the second byte of a character is moved to its lead byte by movecursorto.
    for (int32_t k = 0; k < n; k++) {
        int32_t vv = v + (text[s + k] == tab ? 3 : 0);
        if (vv >= sc) {
            movecursorto(k, ln);
            return;
        }
        v = vv + 1;
    }
    movecursorto(ln == linecount - 1 ? n : n - 1, ln);
}

// True for a LF with no CR before it. insertionpoint will add that CR, so insertsome reserves a
// byte for it.
bool editview::needsrepair(int32_t p) const {
    return p < length && text[p] == lf && (p == 0 || text[p - 1] != cr);
}

// Returns where typed bytes go, which at a line's end is in front of its CR. On the way it makes
// the break there a single CR LF, so it may change the text, cursor and anchor; positions computed
// before the call can be stale after it.
int32_t editview::insertionpoint() {
    int32_t p = cursor;
    if (p >= length) return length;
    if (p < 0) return 0;
    // A line's end (its CR) is repaired as its LF is.
    if (text[p] == cr && p + 1 < length && text[p + 1] == lf) p++;
    if (text[p] != lf) return p;
    const char* t = text.get();
    if (p == 0 || t[p - 1] != cr) {
        // A LF without CR gets one, room permitting.
        if (!insertat(p, "\r", 1)) return p;
        // A cursor or anchor on the LF stays on it, one byte further on. The returned p is now the
        // index of the new CR.
        if (cursor >= p) cursor++;
        if (anchor >= p) anchor++;
        return p;
    }
    int32_t k = p;
    while (k > 0 && t[k - 1] == cr) k--;
    int32_t n = p - k;
    if (n == 1) return p - 1;
    // A run of CRs shrinks to one: bytes [k, p - 1) go.
    removerange(k, p - 1);
    // Moves a position along with the removal. In "ab\r\r\r\n" the LF is at p = 5, k is 2 and n is
    // 3, so bytes 2 and 3 go: a position on the LF moves from 5 to 3, where the LF now is, and one
    // at 3 falls to 2, the remaining CR.
    auto follow = [&](int32_t& q) {
        if (q >= p - 1)
            q -= n - 1;
        else if (q >= k)
            q = k;
    };
    follow(cursor);
    follow(anchor);
    return k;
}

// Puts m bytes at p, or changes nothing and returns false when they would pass maxtext. The
// cursor, linestarts and attrs are left for the caller to bring up to date.
bool editview::insertat(int32_t p, const char* s, int32_t m) {
    if (m <= 0) return true;
    if (length + m > maxtext) return false;
    edits++;
    undo.note(p, std::string(), std::string(s, size_t(m)));
    char* t = text.get();
    // Called while t still holds the old bytes, before the gap is opened. The tail must then move
    // before the new bytes are copied, or they would overwrite it.
    followbreaks(form, t, p, 0, s, m);
    memmove(t + p + m, t + p, size_t(length - p));
    memcpy(t + p, s, size_t(m));
    length += m;
    t[length] = 0;
    return true;
}

// Removes [start, end) after forcing both into the text; an empty range leaves no undo entry. As
// with insertat, the caller lays out again.
void editview::removerange(int32_t start, int32_t end) {
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (end == start) return;
    edits++;
    char* t = text.get();
    // The line break styles and the removed bytes have to be taken before memmove overwrites them,
    // since undo needs both to put the range back.
    std::vector<linebreakstyle> gone = followbreaks(form, t, start, end - start, nullptr, 0);
    undo.note(start, std::string(t + start, size_t(end - start)), std::string(), std::move(gone));
    memmove(t + start, t + end, size_t(length - end));
    length -= end - start;
    // Zeroes the freed tail, which also puts the terminating zero at the new length.
    memset(t + length, 0, size_t(end - start));
}

// Inserts m bytes at the cursor and gives their position in at. Room is checked with the possible
// extra CR counted, before anything is altered, so a refusal for size leaves the text as it was.
// Whether the lines suffice is known only after a layout, so in that case the bytes are taken out
// again and refusedforlines tells refuse which message to show.
bool editview::insertsome(const char* s, int32_t m, int32_t& at) {
    refusedforlines = false;
    int32_t need = m + (needsrepair(cursor) ? 1 : 0);
    if (length + need > maxtext) return false;
    at = insertionpoint();
    insertat(at, s, m);
    if (!layout()) {
        removerange(at, at + m);
        layout();
        locate(cursor);
        refusedforlines = true;
        return false;
    }
    return true;
}

// Text typed in front of a line break leaves the cursor just after it, on
// the break's CR: the next Backspace takes the typed character, and the
// next character goes in front of the CR again.
bool editview::insertbytes(uint8_t b1) {
    step gather(*this, stepkind::typing);
    char s[1] = {char(b1)};
    int32_t p = 0;
    if (!insertsome(s, 1, p)) return false;
    locate(p + 1);
    return true;
}

bool editview::insertbytes(const char* s, int32_t m) {
    step gather(*this, stepkind::typing);
    int32_t p = 0;
    if (!insertsome(s, m, p)) return false;
    locate(p + m);
    return true;
}

bool editview::insertlinebreak() {
    step gather(*this, stepkind::other);
    char s[2] = {cr, lf};
    int32_t p = 0;
    if (!insertsome(s, 2, p)) return false;
    // At a line's end that is the old break's CR: the end of the new line.
    locate(p + 2);
    return true;
}

// The position just after the character that begins at r, with CR LF counted as one. Reading
// text[r + 1] is possible at the last byte because a zero follows the text; the limit to length
// matters for a lead byte at the end, whose pair is that zero.
int32_t editview::characterend(int32_t r) const {
    if (r >= length) return length;
    if (text[r] == lf) return r + 1;
    if (attrs[r] & attrlead)
        return std::min(r + gbkcharbytes(text.get() + r, size_t(length - r) + 1), length);
    if (text[r] == cr && text[r + 1] == lf) return std::min(r + 2, length);
    return r + 1;
}

// Takes off one column for each trail byte that follows another trail byte. A four-byte character
// has two of these, so its 4 bytes count 2 columns, while a two-byte character has none and keeps
// its 2.
int32_t editview::showncolumn() const {
    // A four-byte character counts two columns, as a two-byte one does.
    int32_t s = cursor - column, shown = column;
    for (int32_t j = std::max(s, 0); j < cursor; j++)
        if ((attrs[j] & attrtrail) && (attrs[j - 1] & attrtrail)) shown--;
    return shown;
}

int32_t editview::characterstart(int32_t r) const {
    while (r > 0 && (attrs[r] & attrtrail)) r--;
    return r;
}

void editview::backspace() {
    step gather(*this, stepkind::other);
    if (cursor != anchor) {
        deleterange();
        return;
    }
    if (cursor <= 0 || (cursor == 1 && text[1] == lf)) return;
    // k is the number of bytes in front of the cursor that go together: a whole multi-byte
    // character, the two bytes of a CR LF, or one byte.
    int32_t k = 1;
    if (attrs[cursor - 1] & attrtrail)
        k = cursor - characterstart(cursor - 1);
    else if (text[cursor - 1] == lf && cursor >= 2 && text[cursor - 2] == cr)
        k = 2;
    int32_t start = cursor - k;
    removerange(start, cursor);
    layout();
    locate(start);
    // locate leaves the anchor alone while selecting is set, so it is brought to the cursor here;
    // otherwise a selection over the removed bytes would remain.
    anchor = cursor;
}

// Deletes from the smaller end of the selection through the character at the larger end. With no
// selection both ends are equal and the character at the cursor goes, as for the Delete key. With
// the cursor on the CR of "ab\r\n" the range is [2, 4), which joins the line to the next.
void editview::deleterange() {
    step gather(*this, stepkind::other);
    if (cursor > anchor) std::swap(cursor, anchor);
    if (cursor >= length) return;
    // insertionpoint may shift the anchor, so the end of the range is worked out only after it.
    int32_t q = insertionpoint();
    int32_t end = characterend(anchor);
    removerange(q, end);
    cursor = anchor = q;
    layout();
    locate(cursor);
}

// Gives a half-open byte range that includes the whole character at the larger end, so it covers
// one character even when cursor and anchor are equal, except at the end of the text. A start on a
// LF is moved back to take its CR along.
void editview::selectedrange(int32_t& start, int32_t& end) const {
    int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    start = lo;
    if (lo > 0 && lo < length && text[lo] == lf && text[lo - 1] == cr) start = lo - 1;
    end = characterend(hi);
}

// --- view ---------------------------------------------------------------------

void editview::relayout() {
    // Without a canvas, or with one too low, the view becomes inactive and onevent ignores
    // everything until a later relayout succeeds.
    mybitmap* c = port.canvas();
    if (!c || c->height < editorminheight) {
        active = false;
        return;
    }
    port.left = 0;
    port.top = editortop + topinset;
    port.right = c->width;
    port.bottom = c->height;
    // A size of 24 gives charwidth 12 and lineheight 30. These must be set before layout, which
    // divides the view by them, and locate needs the line starts that layout makes.
    int32_t size = port.drawsettings().charsize.load();
    charheight = size;
    charwidth = std::max(size / 2, 1);
    lineheight = std::max(size * 30 / 24, 1);
    layout();
    locate(cursor);
    active = true;
}

void editview::setpen(uint32_t colour) {
    if (mybitmap* c = port.canvas()) c->pencolour = colour;
}

void editview::setthickness(int32_t t) {
    if (mybitmap* c = port.canvas()) c->thickness = t;
}

void editview::showstatus(const std::string& message) {
    if (window) window->status.showstatus(message);
}

drawnpage editview::pagenow() const {
    drawnpage p;
    if (mybitmap* c = port.canvas()) {
        p.pixels = c->pixels.get();
        p.canvaswidth = c->width;
        p.canvasheight = c->height;
    }
    p.left = port.left;
    p.top = port.top;
    p.right = port.right;
    p.bottom = port.bottom;
    p.charwidth = charwidth;
    p.charheight = charheight;
    p.lineheight = lineheight;
    p.columns = columns;
    p.visiblelines = visiblelines;
    p.textcolour = textcolour;
    p.fontnumber = port.drawsettings().fontnumber.load();
    p.strokewidth = port.drawsettings().strokewidth.load();
    // The test also keeps the divisor above zero. With a view 600 high, lineheight 30, 120 lines
    // of which 20 are visible and firstline 50, y is 600 * 50 / 100 = 300 and the thumb runs from
    // 285 to 330.
    if (linecount > visiblelines) {
        int32_t h = port.bottom - port.top;
        int32_t y = int32_t(h * (double(firstline) / double(linecount - visiblelines)));
        p.thumbtop = y - thumbrise;
        p.thumbbottom = y + lineheight;
    }
    // A strip per whole screen row and one for the rows below them.
    p.rows.resize(size_t(std::max(visiblelines, 0)) + 1);
    p.textrows = std::min(visiblelines, linecount - firstline);
    return p;
}

// Describes screen row r without drawing: glyphs with their columns, the columns under the cursor
// or selection, and the end marker. A row below the text or below the whole rows comes back blank.
drawnrow editview::rownow(int32_t r, int32_t t) const {
    drawnrow row;
    row.thickness = t;
    if (r < 0 || r >= visiblelines || columns > maxdrawcolumns) return row;
    int32_t k = firstline + r;
    if (k < 0 || k >= linecount) return row;
    int32_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
    auto mark = [&](int32_t p, int32_t v) {
        // Both ends of the selection are included, so with cursor and anchor equal this marks the
        // cursor itself. The last test keeps v inside row.marks.
        if (lo <= p && p <= hi && v >= 0 && v <= columns && v < maxmarkcolumns) row.marks[v] = true;
    };
    int32_t j = linestarts[k], e = linestarts[k + 1];
    int32_t v = 0;
    // Past columns + 3 nothing of a row is visible; only a last line that
    // holds the rest of an overfull text gets there.
    while (j < e && v <= columns + 3) {
        uint8_t b = uint8_t(text[j]);
        if (b == tab) {
            for (int32_t q = 0; q < 4; q++) mark(j, v + q);
            v += 4;
        } else if (attrs[j] & attrtrail) {
            // A character's second cell; a four-byte one's last two bytes
            // take none.
            mark(j, v);
            // The lead byte's column was counted when its glyph was added and the first trail byte
            // adds the second. Trail bytes after a trail byte add nothing, so a four-byte
            // character also takes two columns.
            if (!(attrs[j - 1] & attrtrail)) v++;
        } else if (b == cr) {
            // Not drawn and no column of its own; a cursor on it shows
            // under the line break that follows.
            mark(j, v);
        } else if (b == ' ') {
            mark(j, v);
            v++;
        } else if (b == lf) {
            mark(j, v);
            row.items.push_back({v, {'/', 0}, true});
            v++;
            j++;
            break;
        } else {
            mark(j, v);
            // A one-byte character's glyph does not depend on the next byte.
            row.items.push_back({v, {text[j], b & 0x80 ? text[j + 1] : '\0'}, false});
            v++;
        }
        j++;
    }
    // End of the text.
    if (j >= length && k == linecount - 1) {
        // An empty text gets here with j = 0 and v = 0, so the end marker and the cursor show in
        // the first column.
        row.endcolumn = v;
        mark(length, v);
    }
    return row;
}

void editview::rowsnow(drawnpage& page, int32_t t) const {
    for (size_t i = 0; i < page.rows.size(); i++) {
        page.rows[i] = rownow(int32_t(i), t);
        // The next row's glyphs keep the thickness unless a line break
        // mark set it to 0.
        for (const drawnitem& d : page.rows[i].items)
            if (d.isbreak) t = 0;
    }
}

void editview::clearrows(int32_t top, int32_t bottom) {
    setpen(editorbackground);
    int32_t w = port.right - port.left;
    for (int32_t y = top; y <= bottom; y++) port.portline(0, y, w, y);
}

// With erase set the same strokes are drawn in the background colour, so row must describe what
// was painted, its thickness included. The bars come last and cover the lower part of the glyphs.
void editview::paintrow(const drawnrow& row, int32_t r, bool erase) {
    int32_t y0 = r * lineheight, cell = 2 * charwidth;
    bool plain = port.drawsettings().fontnumber.load() == 0;
    setthickness(row.thickness);
    for (const drawnitem& d : row.items) {
        int32_t x0 = d.column * charwidth;
        const char glyph[3] = {d.bytes[0], d.bytes[1], 0};
        if (d.isbreak) {
            setthickness(0);
            setpen(erase ? editorbackground : editormarker);
            port.portchar(x0, y0, glyph, cell, charheight);
        } else {
            setpen(erase ? editorbackground : textcolour);
            port.redhorizontals = false;
            if (plain)
                port.portchar(x0, y0, glyph, cell, charheight);
            else
                port.portsmoothchar(x0, y0, glyph, cell, charheight);
        }
    }
    if (row.endcolumn >= 0) {
        int32_t x = row.endcolumn * charwidth;
        setpen(erase ? editorbackground : editormarker);
        for (int32_t y = y0; y <= y0 + charheight; y++) port.portline(x, y, x + charwidth, y);
    }
    // Cursor and selection bars.
    for (int32_t q = 0; q <= columns && q < maxmarkcolumns; q++) {
        if (!row.marks[q]) continue;
        setpen(erase ? editorbackground : editorbar);
        // For charheight 24 and charwidth 12 the bar covers pixel rows 12 to 24 of the row, both
        // included.
        for (int32_t y = y0 + charheight - charwidth; y <= y0 + charheight; y++)
            port.portline(q * charwidth, y, q * charwidth + charwidth, y);
    }
}

void editview::paintthumb(int32_t top, int32_t bottom, bool erase) {
    setpen(erase ? editorbackground : editorthumb);
    int32_t x0 = charwidth * columns;
    for (int32_t r = top; r <= bottom; r++) port.portline(x0, r, x0 + charwidth, r);
}

void editview::draw() {
    // Held until the method returns, so the page record, the painting and the status line belong
    // to one hold of the canvas.
    std::optional<holdcanvas> hold;
    if (window) hold.emplace(window->lock);
    // Must precede pagenow and the row records, which mark everything between cursor and anchor.
    // This is where a plain click or cursor key drops an old selection.
    if (!selecting) anchor = cursor;
    redraw.draw(port, pagenow(), *this, {drawonlychanges, recordahead});
    setthickness(0);
    showstatus(gbkmessage("当前%d行,%d列,共%d字节,共%d行", line + 1, showncolumn() + 1, length,
                          linecount));
    offerprimary();
}

// Sets firstline from a height y in the view; the cursor does not move. The top lineheight pixels
// mean the first line, and the bottom ones leave about half a screen of text. In between it is
// linear and rounded: h = 600, lineheight 30, 101 lines and y = 300 give 270 * 100 / 540 = 50.
void editview::scrollto(int32_t y) {
    int32_t h = port.bottom - port.top;
    if (y < lineheight) {
        firstline = 0;
    } else if (y > h - lineheight) {
        firstline = linecount - visiblelines / 2;
    } else {
        int64_t product = int64_t(y - lineheight) * int64_t(linecount - 1);
        int32_t span = h - 2 * lineheight;
        firstline = span > 0 ? int32_t(double(product) / double(span) + 0.5) : 0;
    }
}

void editview::scrolltocursor() {
    if (line < firstline)
        firstline = line;
    else if (line >= firstline + visiblelines)
        firstline = line - visiblelines + 1;
}

// The sum is taken in 64 bits so that a large n cannot overflow before the clamp. Nothing is drawn
// when the view is already at its limit.
void editview::scrolllines(int32_t n) {
    int32_t last = std::max(0, linecount - visiblelines);
    int32_t f = int32_t(std::clamp<int64_t>(int64_t(firstline) + n, 0, last));
    if (f == firstline) return;
    firstline = f;
    draw();
}

void editview::stepline(bool up) {
    if (up ? line < 1 : line >= linecount - 1) return;
    movecursorto(column, up ? line - 1 : line + 1);
    scrolltocursor();
    draw();
}

void editview::scrollbarclick(int32_t y) {
    if (linecount > visiblelines) {
        scrollto(y);
        anchor = cursor;
        selecting = false;
        draw();
    }
}

void editview::refuse() {
    // draw writes its own status line, so the message has to come after it.
    draw();
    showstatus(gbkmessage(refusedforlines ? "行数已满，不能再加" : "内容已满，不能再加"));
}

void editview::afterinsertion() {
    scrolltocursor();
    draw();
}

bool editview::onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t) {
    if (!active) return false;
    // Later code indexes the text with these two, so they are brought into range before any event
    // is handled.
    cursor = std::clamp(cursor, 0, length);
    anchor = std::clamp(anchor, 0, length);
    switch (type) {
        case evclick:
        case evmove: {
            // Relative to the view, saturated: a point may lie anywhere.
            auto relative = [](int32_t v, int32_t origin) {
                return int32_t(std::clamp<int64_t>(int64_t(v) - origin, INT32_MIN, INT32_MAX));
            };
            return mouse(type, relative(a, port.left), relative(b, port.top), c);
        }
        case evwheel:
            scrolllines(d > 0 ? -wheellines : wheellines);
            return false;
        case evkey:
            undo.breaktyping();
            // Decided before key runs, because locate and draw look at selecting to choose whether
            // the anchor stays or follows the cursor.
            selecting = window && window->desk.leftshiftstate() < 0;
            key(a, d < 0);
            return a == vkenter;
        case evchar:
            selecting = false;
            character(uint8_t(a & 0xFF));
            return false;
        default:
            undo.breaktyping();
            button(type);
            return false;
    }
}

bool editview::mouse(int32_t type, int32_t x, int32_t y, int32_t flags) {
    int32_t w = port.right - port.left, h = port.bottom - port.top;
    bool outside = x < 0 || x >= w || y < 0 || y >= h;
    // The right-hand two character widths act as the scroll bar. The click branch tests this
    // before outside, so a click beyond the right edge scrolls too.
    bool strip = x > w - 2 * charwidth;
    if (type == evclick) {
        if (strip) {
            scrollbarclick(y);
            return true;
        }
        selecting = false;
        if (outside) return true;
        if (flags & (mousedoubleclick | mousetripleclick)) {
            selectunit(*this, x / charwidth, y / lineheight, flags & mousetripleclick);
            draw();
            return false;
        }
        // Shift+click extends the selection.
        selecting = (flags & mouseshiftheld) != 0;
        clickto(x / charwidth, y / lineheight);
        draw();
        return false;
    }
    // A drag with the left button down selects; the first moves after start
    // are ignored.
    if (moveskip > 0) {
        moveskip--;
        return false;
    }
    if (!(flags & 1)) return false;
    if (outside) return true;
    if (strip) {
        scrollbarclick(y);
        return true;
    }
    clickto(x / charwidth, y / lineheight);
    // Has to be set before draw, which would otherwise move the anchor to the cursor. The anchor
    // still stands where the preceding click put it, so the selection runs from there.
    selecting = true;
    draw();
    return false;
}

void editview::button(int32_t type) {
    // The editor's buttons, by command.
    static constexpr struct {
        int32_t command;
        void (editview::*run)();
    } commands[] = {
        {evopen, &editview::open},
        {evsave, &editview::savebutton},
        {evsaveas, &editview::saveasbutton},
        {evclear, &editview::clearbutton},
        {evcopy, &editview::copy},
        {evpaste, &editview::paste},
        {evcut, &editview::cut},
    };
    for (const auto& c : commands)
        if (c.command == type) (this->*c.run)();
}

void editview::stepright() {
    const char* t = text.get();
    int32_t q = cursor;
    if (cursor < length) {
        uint8_t b = uint8_t(t[cursor]);
        q = cursor + 1;
        if (b == cr && q < length && t[q] == lf)
            q++;  // over the line break
        else if (attrs[cursor] & attrlead)
            q = characterend(cursor);
    }
    locate(std::min(q, length));
}

bool editview::stepleft() {
    const char* t = text.get();
    if (cursor <= 0 || (cursor == 1 && t[1] == lf)) return false;
    // At the start of a line after CR LF, p is the LF, and locate goes on to the CR: in "ab\r\ncd"
    // the cursor moves from 4 to 2 in one step.
    int32_t p = cursor - 1;
    if (t[cursor - 1] == cr) p = cursor - 2;
    int32_t q = p;
    if (p >= 0 && (attrs[p] & attrtrail)) q = characterstart(p);
    locate(std::max(q, 0));
    return true;
}

bool editview::page(bool up) {
    if (up) {
        int32_t f = std::max(firstline - visiblelines, 0);
        int32_t newline = line - firstline + f;
        firstline = f;
        movecursorto(column, newline);
        return true;
    }
    if (firstline + visiblelines >= linecount) return false;
    int32_t newline = line + visiblelines;
    firstline += visiblelines;
    movecursorto(column, newline);
    return true;
}

void editview::key(int32_t vk, bool ctrl) {
    // Move or edit; then the cursor is brought into view and the editor drawn.
    if (ctrl && wordkey(*this, vk)) {
        scrolltocursor();
        draw();
        return;
    }
    switch (vk) {
        case vkright:
            stepright();
            break;
        case vkleft:
            if (!stepleft()) return;
            break;
        case vkup:
        case vkdown:
            if (vk == vkup ? line <= 0 : line >= linecount - 1) return;
            movecursorto(column, vk == vkup ? line - 1 : line + 1);
            break;
        case vkhome:
            movecursorto(0, line);
            break;
        case vkend: {
            // The last line's end is after its last character; any other
            // line's is its break or its last character.
            int32_t n = linestarts[line + 1] - linestarts[line];
            movecursorto(line == linecount - 1 ? n : n - 1, line);
            break;
        }
        case vkpageup:
        case vkpagedown:
            if (!page(vk == vkpageup)) return;
            break;
        case vkenter:
            if (!insertlinebreak()) {
                refuse();
                return;
            }
            break;
        case vkdelete:
            deleterange();
            break;
        default:
            return;
    }
    scrolltocursor();
    draw();
}

void editview::character(uint8_t b) {
    // A character's bytes come one at a time: a lead byte, then either its
    // second byte or a digit, a lead and a digit (a four-byte character).
    if (pendingbytes > 0 || b >= 0x80) {
        // At most three bytes wait: the fourth ends the character.
        int32_t m = std::clamp(pendingbytes, 0, 3);
        pending[m++] = char(b);
        pendingbytes = m;
        bool digit = b >= '0' && b <= '9';
        // Wait for more: after a first byte, after a digit in second place, or after a lead byte
        // in third. The bytes 81 30 81 30 (hex) wait three times and go in together on the fourth;
        // B0 A1 goes in on the second.
        if (m == 1 || (m == 2 && digit) || (m == 3 && b >= 0x81 && b <= 0xFE)) return;
        pendingbytes = 0;
        if ((m == 2 && b >= 0x80) || (m == 4 && digit)) {
            if (insertbytes(pending, m))
                afterinsertion();
            else
                refuse();
            return;
        }
        // No character: the lead byte goes, the bytes after it count by
        // themselves.
        if (m > 2) {
            // Copied first because character may write to pending again. After 81 30 41 (hex) the
            // 81 is dropped and "0" and "A" are typed singly. With only two bytes waiting, the
            // lead byte is dropped and b goes on to the switch below.
            std::string rest(pending + 1, size_t(m - 1));
            for (char r : rest) character(uint8_t(r));
            return;
        }
    }
    switch (b) {
        case bytebackspace:
            if (cursor == anchor && (cursor == 0 || (cursor == 1 && text[1] == lf))) return;
            backspace();
            draw();
            return;
        case bytecopy:
            copy();
            return;
        case bytepaste:
            paste();
            return;
        case bytecut:
            cut();
            return;
        case byteenter:
            return;
        case byteundo:
            if (!undoedit()) showstatus(gbkmessage("没有可撤销的操作"));
            return;
        case byteredo:
            if (!redoedit()) showstatus(gbkmessage("没有可重做的操作"));
            return;
        case bytesave:
            undo.breaktyping();
            savebutton();
            return;
        case byteselectall:
            selectall();
            return;
        default:
            // A control byte without a meaning of its own (Ctrl+letter,
            // Escape, LF, DEL) never enters the text: line breaks come
            // from the Enter key, and TAB is the one control byte typed.
            if (iscontrolbyte(b) && b != bytetab) return;
            if (insertbytes(b))
                afterinsertion();
            else
                refuse();
            return;
    }
}

// --- undo and redo ----------------------------------------------------------

filestate editview::currentfile() const {
    filestate f;
    f.filename = filename.get();
    f.form = form;
    f.lossy = lossy;
    f.savedtext.assign(savedtext.get(), size_t(savedlength));
    return f;
}

// Restores what currentfile recorded, cut to the buffers' capacities. The rest of savedtext is
// zeroed so that nothing of a longer earlier copy remains; the edited text itself is not touched.
void editview::setfile(const filestate& f) {
    size_t n = std::min(f.filename.size(), size_t(maxfilename) - 1);
    memcpy(filename.get(), f.filename.data(), n);
    filename[n] = 0;
    form = f.form;
    lossy = f.lossy;
    savedlength = int32_t(std::min(f.savedtext.size(), size_t(maxtext)));
    memcpy(savedtext.get(), f.savedtext.data(), size_t(savedlength));
    memset(savedtext.get() + savedlength, 0, size_t(maxtext + 2 - savedlength));
}

void editview::replay(const undostep& s, bool forwards) {
    char* t = text.get();
    // Replaces the bytes out at position at by in, editing the buffer directly so that replaying
    // is not itself noted for undo. When the text shrinks, the bytes freed at its end are zeroed.
    auto apply = [&](int32_t at, const std::string& out, const std::string& in,
                     const std::vector<linebreakstyle>& styles) {
        int32_t o = int32_t(out.size()), i = int32_t(in.size());
        followbreaks(form, t, at, o, in.data(), i, styles);
        memmove(t + at + i, t + at + o, size_t(length - at - o));
        memcpy(t + at, in.data(), size_t(i));
        length += i - o;
        if (i < o) memset(t + length, 0, size_t(o - i));
        t[length] = 0;
    };
    // Each position is valid for the text left by the edits before it, so undo goes backwards with
    // removed and inserted exchanged. After "a" at 0 and "b" at 1, the "b" must go first.
    if (forwards)
        for (const byteedit& e : s.edits) apply(e.at, e.removed, e.inserted, {});
    else
        for (auto e = s.edits.rbegin(); e != s.edits.rend(); ++e)
            apply(e->at, e->inserted, e->removed, e->removedbreaks);
    if (s.changesfile) setfile(forwards ? s.fileafter : s.filebefore);
    // A half-received character belongs to the text before the replay and must not join the next
    // byte typed.
    pendingbytes = 0;
    layout();
    int32_t c = forwards ? s.cursorafter : s.cursorbefore;
    int32_t a = forwards ? s.anchorafter : s.anchorbefore;
    c = std::clamp(c, 0, length);
    a = std::clamp(a, 0, length);
    // Set before locate, which would otherwise replace a restored anchor by the cursor position.
    selecting = a != c;
    anchor = a;
    locate(c);
    if (line < firstline) firstline = line;
    if (line >= firstline + visiblelines) firstline = line - visiblelines + 1;
    draw();
}

// Moves the newest step from undos to redos, replaying it backwards in between; redoedit is its
// mirror image. The step is taken off its list first and put on the other only once replayed.
bool editview::undoedit() {
    undo.breaktyping();
    if (undo.undos.empty()) return false;
    undostep s = std::move(undo.undos.back());
    undo.undos.pop_back();
    replay(s, false);
    undo.redos.push_back(std::move(s));
    return true;
}

bool editview::redoedit() {
    undo.breaktyping();
    if (undo.redos.empty()) return false;
    undostep s = std::move(undo.redos.back());
    undo.redos.pop_back();
    replay(s, true);
    undo.undos.push_back(std::move(s));
    return true;
}

void editview::selectall() {
    undo.breaktyping();
    // Anchor and selecting come before locate so that the anchor stays at 0 while the cursor goes
    // to the end. An empty text leaves selecting off.
    anchor = 0;
    selecting = length > 0;
    locate(length);
    draw();
}
