/*
 * Sorts GBK characters into classes by their first two bytes and finds where runs of one class
 * begin and end. The key and click handlers share these scans: each wraps the editor in an
 * editortext, turns the cursor into a new offset or a half-open byte range, and passes that back
 * to move, delete or select. The scans themselves change nothing in the text.
 */
#include "editor/wordmoves.h"

#include "editor/editview.h"
#include "editor/textaccess.h"
#include "views/keys.h"

namespace {

constexpr uint8_t lf = '\n';

bool within(uint8_t b, uint8_t lo, uint8_t hi) {
    return b >= lo && b <= hi;
}

// Tells a four-byte character by its second byte, a digit, which no two-byte character has there.
wordclass classat(const editortext& t, int64_t q) {
    uint8_t b0 = t.byte(q);
    if (b0 < 0x80) return classof(b0, 0);
    uint8_t b1 = t.byte(q + 1);
    // A four-byte character is in no word.
    if (within(b1, '0', '9')) return wordclass::none;
    return classof(b0, b1);
}

}  // namespace

wordclass classof(uint8_t b0, uint8_t b1) {
    if (b0 < 0x80) {
        if (within(b0, 'A', 'Z') || within(b0, 'a', 'z')) return wordclass::latin;
        if (within(b0, '0', '9')) return wordclass::digit;
        return wordclass::none;
    }
    bool trail = within(b1, 0x40, 0xFE) && b1 != 0x7F;
    if (!trail) return wordclass::none;
    // The full-width letters and digits.
    if (b0 == 0xA3) {
        if (within(b1, 0xC1, 0xDA) || within(b1, 0xE1, 0xFA)) return wordclass::latin;
        if (within(b1, 0xB0, 0xB9)) return wordclass::digit;
        return wordclass::none;
    }
    // GB2312's hanzi, and GBK's below and beside them.
    if (within(b0, 0xB0, 0xF7) && b1 >= 0xA1) return wordclass::hanzi;
    if (within(b0, 0x81, 0xA0)) return wordclass::hanzi;
    // Trail bytes up to 0xA0 only: above that, leads 0xAA to 0xAF and 0xF8 to 0xFE hold no hanzi.
    if (within(b0, 0xAA, 0xFE) && b1 <= 0xA0) return wordclass::hanzi;
    return wordclass::none;
}

// Skips classless characters first, then one run. In "ab, cd", 0 gives 2, and 2 passes the comma
// and space to give 6.
int64_t wordright(const editortext& t, int64_t p) {
    int64_t n = t.size();
    while (p < n && classat(t, p) == wordclass::none) p = t.charend(p);
    if (p >= n) return n;
    wordclass k = classat(t, p);
    while (p < n && classat(t, p) == k) p = t.charend(p);
    return p;
}

// Looks at the character before p, so in "ab, cd" both 4 and 2 give 0.
int64_t wordleft(const editortext& t, int64_t p) {
    while (p > 0 && classat(t, t.charbefore(p)) == wordclass::none) p = t.charbefore(p);
    if (p <= 0) return 0;
    wordclass k = classat(t, t.charbefore(p));
    while (p > 0 && classat(t, t.charbefore(p)) == k) p = t.charbefore(p);
    return p;
}

void wordat(const editortext& t, int64_t p, int64_t& from, int64_t& to) {
    from = t.charstart(p);
    to = t.charend(from);
    wordclass k = classat(t, from);
    // The range already covers the single character here, so punctuation is selected alone.
    if (k == wordclass::none || from >= t.size()) return;
    while (from > 0 && classat(t, t.charbefore(from)) == k) from = t.charbefore(from);
    while (to < t.size() && classat(t, to) == k) to = t.charend(to);
}

// Only LF ends a line. In "ab\ncd", p = 2 (the LF itself) gives [0, 3) and p = 3 gives [3, 5).
void lineat(const editortext& t, int64_t p, int64_t& from, int64_t& to) {
    int64_t n = t.size();
    from = p;
    while (from > 0 && t.byte(from - 1) != lf) from--;
    to = p;
    while (to < n && t.byte(to) != lf) to++;
    if (to < n) to++;
}

bool wordkey(editview& e, int32_t vk) {
    editortext t(e);
    int64_t c = e.cursor;
    switch (vk) {
        case vkhome:
            e.locate(0);
            e.firstline = 0;
            return true;
        case vkend:
            e.locate(e.length);
            return true;
        case vkleft:
        case vkright: {
            int64_t q = vk == vkleft ? wordleft(t, c) : wordright(t, c);
            // Nothing lies that way, as at either end of the text, so the key reports no change.
            if (q == c) return false;
            e.locate(int32_t(q));
            return true;
        }
        case vkback:
        case vkdelete: {
            // A selection goes as it would with the key alone.
            if (e.cursor != e.anchor) {
                e.deleterange();
                return true;
            }
            int64_t q = vk == vkback ? wordleft(t, c) : wordright(t, c);
            if (q == c) return false;
            // Backspace puts q before the cursor and Delete after it; the range needs its lower
            // end first.
            t.remove(std::min(q, c), std::max(q, c));
            return true;
        }
        default:
            return false;
    }
}

void selectunit(editview& e, int32_t sc, int32_t sr, bool line) {
    editortext t(e);
    // Must come before the scans, which start from the cursor it places.
    e.clickto(sc, sr);
    int64_t from = 0, to = 0;
    if (line)
        lineat(t, e.cursor, from, to);
    else
        wordat(t, e.cursor, from, to);
    t.select(from, to);
}
