#include "font/glyphless.h"

#include "font/extrafont.h"
#include "font/font.h"
#include "font/gbk.h"

namespace {

// GBK's two-byte codes: a lead byte 81 .. FE, then 40 .. 7E or 80 .. FE.
bool gbkpair(uint8_t lead, uint8_t trail) {
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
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
    int32_t count = 0;
    for (size_t i = 0; i < n;) {
        int32_t k = gbkcharbytes(gbk + i, n - i);
        if (k > 1 && glyphless(font, gbk + i)) count++;
        i += size_t(k);
    }
    return count;
}
