// Glyphs of a font drawn straight onto a canvas, in canvas
// coordinates: the character cell's left edge on column x and its top edge
// on row 0, x right and y down. A font point (xc, yc) lands on
//   X = truncate(xc * width / 128 + x),  Y = truncate(yc * H / 128),
// truncated toward zero in double precision, H = height, or width when
// height is 0. Segments are drawn from the later point of a stroke back to
// the earlier one with the canvas pencolour; pixels off the canvas are
// dropped, and off-canvas lines cost nothing however far they reach.
#pragma once

#include <cstdint>

struct currentfont;
struct mybitmap;

// Draws the glyph that starts at stream position glyph with one-pixel lines.
// Returns the position just past the glyph's last entry (a position outside
// the stream draws nothing and comes back unchanged).
int32_t drawglyph(const currentfont& font, mybitmap& canvas, int32_t x, int32_t glyph,
                  int32_t width, int32_t height);
// The same with brush-stamped lines (radius thickness / 2, at least 1).
int32_t drawglyphthick(const currentfont& font, mybitmap& canvas, int32_t x, int32_t glyph,
                       int32_t width, int32_t height);
// Draws the one character held in a zero-terminated text, its code read from
// the first two bytes (lead byte low); thick when the canvas thickness is
// above 1. An empty or null text, or a code without a glyph, draws nothing.
// Throws std::runtime_error("error to get font") when font is no font.
void drawcharstring(const currentfont& font, mybitmap& canvas, int32_t x, const char* text,
                    int32_t width, int32_t height);
// Draws the glyph of a code, always thin. Throws like font.findglyph.
void drawcode(const currentfont& font, mybitmap& canvas, int32_t x, uint16_t code, int32_t width,
              int32_t height);
