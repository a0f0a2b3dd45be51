// The brush outline tables, generated into brushdata.cpp by tools/brushgen
// (scripts/regen-font.sh); this header is written by hand.
//
// brushcodes holds the codes of the glyphs (the font's codes: lead byte
// low) in increasing order; glyph i is digits brushstarts[i] up to
// brushstarts[i + 1] of brushdigits. A digit is 6 bits written as one
// printable character: value v is the v-th character from '#' up, skipping
// '?' and the backslash (brushdigit). A glyph is its stroke count (one digit), then for every
// stroke its outline's points and an end mark, then its median's points and
// an end mark. A point is its difference (dx, dy) from the point before it
// (0, 0 before a glyph's first) in one of four forms, bits from the high
// end, o = 1 for a point on the curve, each field holding d plus half its
// range:
//   0 o x5 y5            2 digits  dx, dy in -16..15
//   10 o x7 y7 0         3 digits  dx, dy in -64..63
//   110 o x10 y10        4 digits  dx, dy in -512..511
//   111 o x11 y11 0000   5 digits  dx, dy in -1024..1023
// The end mark is the short form of a control point equal to the point
// before it (digits 8, 16).
#pragma once

#include <cstdint>

// The character of digit value v (0 .. 63), and the value of a character
// (-1 for one that is no digit).
constexpr char brushdigit(int32_t v) {
    int32_t c = '#' + v;
    if (c >= '?') c++;
    if (c >= '\\') c++;
    return char(c);
}
constexpr int32_t brushdigitvalue(char c) {
    if (c < '#' || c == '?' || c == '\\' || c > brushdigit(63)) return -1;
    return c - '#' - (c > '?') - (c > '\\');
}

extern const int32_t brushglyphcount;  // number of glyphs
extern const int32_t brushdigitcount;  // number of digits
extern const uint16_t brushcodes[];    // brushglyphcount codes, increasing
extern const uint32_t brushstarts[];   // brushglyphcount + 1 digit positions
extern const char brushdigits[];       // brushdigitcount digits
