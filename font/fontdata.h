// The built-in stroke font tables, generated into fontdata.cpp by
// tools/fontgen (scripts/regen-font.sh); this header is written by hand.
//
// Glyph i is stored in strokestream after the i-th glyph end. Each entry is
// two bytes: byte 0 = x << 1 | stroke end, byte 1 = y << 1 | glyph end, with
// x and y in 0..127 on a 128 x 128 grid (x right, y down). The last entry of
// every glyph has both bits set; an empty glyph is the single entry 01 01.
// glyphcodes holds one code per glyph in glyph order: a one-byte character's
// value, or a two-byte GBK character read little-endian (lead byte low).
#pragma once

#include <cstdint>

extern const uint16_t storedglyphcount;   // number of glyphs
extern const int32_t storedstreamlength;  // number of 2-byte entries
extern const uint16_t glyphcodes[];       // storedglyphcount codes, in glyph order
extern const uint8_t strokestream[];      // 2 * storedstreamlength bytes
