// Helpers shared by the font and drawing tests (defined in
// fontfixture_test.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "canvas/mybitmap.h"
#include "font/font.h"

// A small font of the glyphs the tests know entry by entry, for a test's
// surface or lookups.
const currentfont& fixturefont();
// Rows y0 .. y1 - 1, columns x0 .. x1 - 1 as text: '.' white, '#' black,
// 'r' red, 'y' yellow, '?' anything else.
std::string canvasart(const mybitmap& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same size and the same pixels.
bool samepicture(const mybitmap& a, const mybitmap& b);
// Every pixel white.
bool blank(const mybitmap& c);
