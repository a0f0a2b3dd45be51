#include "font/glyphless.h"

#include <algorithm>
#include <cstring>

#include "font/extrafont.h"
#include "font/font.h"
#include "font/gbk.h"

namespace {

// GBK's two-byte codes: a lead byte 81 .. FE, then 40 .. 7E or 80 .. FE.
bool gbkpair(uint8_t lead, uint8_t trail) {
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

// Whether more bytes after the r bytes at p could change the character
// that starts there: a lone lead byte, or the start of a four-byte one.
bool openended(const char* p, size_t r) {
    if (r == 0 || r >= 4 || !gbklead(p[0])) return false;
    if (r == 1) return true;
    auto lead = [](char b) { return uint8_t(b) >= 0x81 && uint8_t(b) <= 0xFE; };
    return lead(p[0]) && p[1] >= '0' && p[1] <= '9' && (r == 2 || lead(p[2]));
}

}  // namespace

bool hasglyph(const currentfont& font, uint16_t code) {
    if (font.glyphcount == 0) return false;
    int32_t glyph = noglyph;
    glyphfont(font, code, glyph);
    return glyph != noglyph;
}

bool glyphless(const currentfont& font, const char* text) {
    if (!text || !gbklead(text[0])) return false;
    if (text[1] >= '0' && text[1] <= '9') return true;  // a four-byte character
    uint8_t lead = uint8_t(text[0]), trail = uint8_t(text[1]);
    if (!gbkpair(lead, trail)) return false;
    uint16_t code = uint16_t(lead | trail << 8);
    return code != ideographicspacecode && !hasglyph(font, code);
}

int32_t glyphlesscount(const currentfont& font, const char* gbk, size_t n) {
    if (!gbk) return 0;
    glyphlesstally t(font);
    t.add(gbk, n);
    return t.count();
}

void glyphlesstally::add(const char* bytes, size_t n) {
    if (!bytes) return;
    size_t i = 0;  // bytes of the piece taken
    // The held character first, with as much of the piece as it needs.
    while (heldn > 0) {
        char w[8];
        memcpy(w, held, heldn);
        size_t more = std::min(n - i, 4 - heldn);
        memcpy(w + heldn, bytes + i, more);
        size_t m = heldn + more;
        if (openended(w, m)) {  // the piece is all taken (m < 4)
            memcpy(held, w, m);
            heldn = m;
            return;
        }
        size_t k = size_t(gbkcharbytes(w, m));
        if (k > 1 && glyphless(font, w)) counted++;
        // Held bytes after the character start the next one.
        if (k >= heldn) {
            i += k - heldn;
            heldn = 0;
        } else {
            memmove(held, held + k, heldn - k);
            heldn -= k;
        }
    }
    while (i < n) {
        size_t r = n - i;
        if (openended(bytes + i, r)) {
            memcpy(held, bytes + i, r);
            heldn = r;
            return;
        }
        size_t k = size_t(gbkcharbytes(bytes + i, r));
        if (k > 1 && glyphless(font, bytes + i)) counted++;
        i += k;
    }
}

int32_t glyphlesstally::count() const {
    int32_t n = counted;
    for (size_t j = 0; j < heldn;) {
        size_t k = size_t(gbkcharbytes(held + j, heldn - j));
        if (k > 1 && glyphless(font, held + j)) n++;
        j += k;
    }
    return n;
}
