// The further GBK hanzi of the stroke font (the GBK hanzi beyond GB2312),
// generated into fontdataext.cpp by tools/fontgen (scripts/regen-font.sh);
// this header is written by hand. The tables have the format of
// fontdata.h; the codes are in GBK order.
#pragma once

#include <cstdint>

extern const uint16_t extglyphcount;     // number of glyphs
extern const int32_t extstreamlength;    // number of 2-byte entries
extern const uint16_t extglyphcodes[];   // extglyphcount codes, in GBK order
extern const uint8_t extstrokestream[];  // 2 * extstreamlength bytes
