/*
 * Keeps a row of numbered candidates as one zero-terminated string, each digit label followed
 * directly by its candidate's bytes, and turns a click or a digit key into the characters chosen.
 * The candidate lengths are the index into that string, so text and itemlengths must change
 * together. Drawing leaves behind the cell widths that clicks are measured with, so a click is
 * judged by the last drawing. A pick sends the characters to the window, hides the candidates
 * through the shared flag and empties the row.
 */
#include "ime/digiselview.h"

#include <algorithm>
#include <cstring>

#include "font/gbk.h"
#include "views/host.h"

digiselview::digiselview(int32_t firstdigit, int32_t lastdigit) {
    first = std::clamp(firstdigit, 0, selectordigits - 1);
    // Clamped from first up, so there is at least one label.
    last = std::clamp(lastdigit, first, selectordigits - 1);
    reset();
}

void digiselview::reset() {
    for (int32_t& n : itemlengths) n = 0;
    int32_t i = 0;
    for (int32_t d = first; d <= last; d++) text[i++] = char('0' + d);
    text[i] = 0;
}

// With first = 1 and four bytes in item 1, label 2 is at offset 5; d = last + 1 gives the
// terminator's offset.
int32_t digiselview::labeloffset(int32_t d) const {
    // Walking the lengths finds the same label as searching for the digit,
    // since candidates hold no digits, and stays right if one ever does.
    int32_t s = 0;
    for (int32_t i = first; i < d; i++) s += itemlengths[i] + 1;
    return s;
}

int32_t digiselview::textlength() const {
    return labeloffset(last + 1);
}

// The bytes run straight on into the next label, so a reader must take the length from
// itemlengths.
const char* digiselview::item(int32_t d) const {
    if (d < first || d > last) return nullptr;
    return text + labeloffset(d) + 1;
}

void digiselview::setitem(int32_t digit, const char* bytes, int32_t m) {
    int32_t d = digit - '0';
    if (d < first || d > last) return;
    int32_t at = labeloffset(d);
    if (at >= selectorlabelreach) return;
    if (!bytes || m < 0) m = 0;
    m = int32_t(strnlen(bytes ? bytes : "", size_t(m)));
    // Room: the whole text, terminator included, stays within the buffer.
    int32_t length = textlength();
    int32_t old = itemlengths[d];
    int32_t room = selectortextbytes - 1 - (length - old);
    if (m > room) {
        int32_t cut = 0;
        // Cuts between characters, never inside one: with room for 5 bytes, three two-byte
        // characters are cut to 4 bytes.
        for (int32_t i = 0; i < room;) {
            int32_t step = gbkcharbytes(bytes + i, size_t(m - i));
            if (i + step > room) break;
            i += step;
            cut = i;
        }
        m = cut;
    }
    // Move the rest, terminator included, then put the new bytes in.
    char* tail = text + at + 1 + old;
    int32_t taillength = length - (at + 1 + old) + 1;
    memmove(text + at + 1 + m, tail, size_t(taillength));
    if (m > 0) memcpy(text + at + 1, bytes, size_t(m));
    itemlengths[d] = m;
}

// Pixel offset of text byte s: the first widebytes bytes take widewidth each, the later ones
// drawwidth.
int64_t digiselview::cellx(int64_t s) const {
    if (s <= widebytes) return s * widewidth;
    return int64_t(widebytes) * widewidth + (s - widebytes) * drawwidth;
}

void digiselview::draw() {
    port.clear();
    int32_t n = textlength();
    int32_t width = port.right - port.left;
    drawwidth = cellwidth;
    widebytes = 0;
    widewidth = 0;
    if (n > 0 && int64_t(width) < int64_t(cellwidth) * n) {
        drawwidth = width / n;
        int32_t k = 1 + itemlengths[first];
        // Gives the first label and candidate more width by halving the others' share: for width
        // 300, n = 40, k = 5 and a cellwidth of 10, drawwidth 7 becomes 3 and the first five bytes
        // get min(10, 195 / 5) = 10.
        if (widefirst && k > 1 && k < n) {
            int32_t rest = drawwidth / 2;
            int64_t wide = std::min<int64_t>(cellwidth, (width - int64_t(rest) * (n - k)) / k);
            if (wide > drawwidth) {
                widebytes = k;
                widewidth = int32_t(wide);
                drawwidth = rest;
            }
        }
    }
    if (mybitmap* c = port.canvas()) c->pencolour = colourblack;
    if (widebytes == 0) {
        // portstring advances a one-byte character by half the width given, so doubling makes each
        // byte take drawwidth pixels, as cellx assumes.
        port.portstring(2, 1, text, 2 * drawwidth, selectortextheight);
        return;
    }
    char head[selectortextbytes];
    memcpy(head, text, size_t(widebytes));
    head[widebytes] = 0;
    port.portstring(2, 1, head, 2 * widewidth, selectortextheight);
    port.portstring(int32_t(2 + cellx(widebytes)), 1, text + widebytes, 2 * drawwidth,
                    selectortextheight);
}

bool digiselview::onevent(int32_t type, int32_t a, int32_t b, int32_t, int32_t, int32_t) {
    if (!candidatesshown || !*candidatesshown) {
        reset();
        return false;
    }
    if (type == evclick) {
        int64_t x = int64_t(a) - port.left;
        int64_t y = int64_t(b) - port.top;
        if (y < 0 || y > int64_t(port.bottom) - port.top) return false;
        int64_t s = 0;
        for (int32_t i = first; i <= last; i++) {
            int64_t length = itemlengths[i];
            // The 2 is the left margin draw starts the text at; a cell covers the label as well as
            // its candidate.
            if (cellx(s) + 2 < x && x < cellx(s + length + 1) + 2) {
                pick(i);
                return true;
            }
            s += length + 1;
        }
        return false;
    }
    if (type == evchar) {
        if (a < '0' + first || a > '0' + last) return false;
        // A digit whose candidate is empty is also taken: it sends nothing but still hides the
        // candidates.
        pick(a - '0');
        return true;
    }
    return false;
}

void digiselview::pick(int32_t d) {
    // Copy first: the receivers may reach this selector again.
    char bytes[selectortextbytes];
    int32_t n = itemlengths[d];
    memcpy(bytes, item(d), size_t(n));
    picked = d;
    // The candidate's characters, two bytes each (a trail byte may be below
    // 0x80), up to the ASCII hint.
    for (int32_t i = 0; i + 1 < n && (unsigned char)bytes[i] >= 0x80; i += 2)
        for (int32_t j = i; j < i + 2; j++)
            if (window) window->onevent(evchar, int32_t(int8_t(bytes[j])), 0, 0, 0, 0);
    if (candidatesshown) *candidatesshown = false;
    reset();
}
