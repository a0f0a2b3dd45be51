// The further GBK hanzi of the stroke font: the GBK hanzi beyond GB2312
// that the hanzi source has, as a stroke font of their own (the tables of
// fontdataext.h), looked up and drawn like the built-in font.
#pragma once

#include <cstdint>

#include "font/font.h"

// The further hanzi's font, made on first use and kept for the life of the
// process.
const currentfont& extrafont();

// The font a character is drawn from when font is in force: the further
// hanzi's font where font is the built-in one and the further hanzi have
// the code (they hold no GB2312 hanzi; their few codes that the built-in
// font has hold empty glyphs there), else font itself. glyph gets the
// glyph's stream position in the font returned, or noglyph. Throws like
// findglyph when font is no font.
const currentfont& glyphfont(const currentfont& font, uint16_t code, int32_t& glyph);
