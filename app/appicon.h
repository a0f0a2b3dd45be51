// The program's icon: 飞 in thick strokes of the built-in font on the
// yellow ground, as a picture of any size and as a scalable SVG drawing of
// the same strokes.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/mybitmap.h"

constexpr int32_t minappicon = 16;  // pixels a side
constexpr int32_t maxappicon = 512;

// Draws the icon over the whole of a square canvas (minappicon to
// maxappicon pixels a side); false, drawing nothing, for other canvases.
bool drawappicon(mybitmap& canvas);
// The icon as an SVG document (a 128-unit square, the font's own grid).
std::string appiconsvg();
