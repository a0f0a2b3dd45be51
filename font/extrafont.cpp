#include "font/extrafont.h"

#include "font/fontdataext.h"

const currentfont& extrafont() {
    // Never destroyed, like the built-in font: a drawing thread may still
    // use it while the process ends.
    static const currentfont* const f =
        new currentfont(extglyphcodes, extglyphcount, extstrokestream, extstreamlength);
    return *f;
}

const currentfont& glyphfont(const currentfont& font, uint16_t code, int32_t& glyph) {
    if (font.builtin()) {
        const currentfont& extra = extrafont();
        glyph = extra.findglyph(code);
        if (glyph != noglyph) return extra;
    }
    glyph = font.findglyph(code);
    return font;
}
