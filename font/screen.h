// The screen's geometry: the bands of the canvas from the top, and the
// character cells the drawing accepts. Rows are canvas rows, 0 at the top;
// a band's bottom row belongs to the next band unless said otherwise.
//
//   status line    0 .. 62
//   button bar     66 .. 125
//   input line     125 .. 187   (129 .. 183 until the first size change)
//   editor         187 .. the canvas's last row
//   (find line     187 .. 249 while it is open; the editor then begins at 249)
#pragma once

#include <cstdint>

// Bands, rows.
constexpr int32_t statusbottom = 62;
constexpr int32_t buttontop = 66;
constexpr int32_t buttonbottom = 125;
constexpr int32_t inputtop = 125;
constexpr int32_t inputbottom = 187;
constexpr int32_t inputstarttop = 129;  // until the first size change
constexpr int32_t inputstartbottom = 183;
constexpr int32_t editortop = 187;
// The find line's height, rows: the input line's.
constexpr int32_t findlineheight = inputbottom - inputtop;
// Below this canvas height the editor stays inactive, rows.
constexpr int32_t editorminheight = 300;

// Character cells, pixels: a cell narrower or lower than mincell, or wider
// or higher than maxcell, draws nothing (strings, labels, the flight's
// boxes). maxcell also bounds the widest pen worth outlining.
constexpr int32_t mincell = 2;
constexpr int32_t maxcell = 5000;
// A character without a glyph shows as a box inset by 1/noglyphinset of
// its cell on each side.
constexpr int32_t noglyphinset = 8;
// The status line's and the buttons' character height, pixels.
constexpr int32_t statuscell = 50;
constexpr int32_t buttontextheight = 50;
