// The reference for the font's indexed glyph lookup, for tests and
// benchmarks: the same answer by walking the tables from the start.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "font/font.h"

// The first code-table entry equal to code gives the glyph number i; glyph
// i starts at the entry after the i-th glyph end, and is noglyph when the
// stream ends before that entry. Throws std::runtime_error("error to get
// font") when the font is no font, as findglyph does.
inline int32_t findglyphlinear(const currentfont& font, uint16_t code) {
    if (font.glyphcount == 0) throw std::runtime_error("error to get font");
    int32_t i = 0;
    while (i < font.glyphcount && font.codes[i] != code) i++;
    if (i == font.glyphcount) return noglyph;
    int32_t e = 0, passed = 0;
    while (passed < i) {
        if (e >= font.streamlength) return noglyph;
        if (font.stream[2 * e + 1] & 1) passed++;
        e++;
    }
    return e < font.streamlength ? e : noglyph;
}
