// A small font of telling glyphs for the font, glyph, viewport and outline
// tests, and helpers to look at a canvas. The test files declare what they
// use from here.
#include <cstdint>
#include <string>

#include "canvas/mybitmap.h"
#include "font/font.h"
#include "fonttesting.h"

namespace {

// Entries as stored: x << 1 | stroke end, y << 1 | glyph end.
const uint8_t fixturestream[] = {
    // 0: space, the empty glyph
    0x01, 0x01,
    // 1: ! — a one-point stroke, then two closed boxes
    0x3D, 0x26, 0x3C, 0xA2, 0x3C, 0x28, 0x42, 0x28, 0x42, 0xA2, 0x3D, 0xA2, 0x3C, 0xC0, 0x3C, 0xDA,
    0x42, 0xDA, 0x42, 0xC0, 0x3D, 0xC1,
    // 12: A — a one-point stroke, then four strokes
    0x27, 0xD6, 0x50, 0xD6, 0x7B, 0xD6, 0x10, 0xD6, 0x3C, 0x2C, 0x69, 0xD6, 0x22, 0x94, 0x57, 0x94,
    0x02, 0xD6, 0x27, 0xD7,
    // 22: 一 (8,62) (119,62)
    0x10, 0x7C, 0xEF, 0x7D,
    // 24: 十 (5,56) (120,56); (63,123) (63,6)
    0x0A, 0x70, 0xF1, 0x70, 0x7E, 0xF6, 0x7F, 0x0D,
    // 28: 口 (28,111) (28,26) (99,26) (99,109); (28,95) (99,95)
    0x38, 0xDE, 0x38, 0x34, 0xC6, 0x34, 0xC7, 0xDA, 0x38, 0xBE, 0xC7, 0xBF,
    // 34: 中 (24,32) (24,88); (24,32) (104,32) (104,88); (24,88) (104,88); (64,8) (64,120)
    0x30, 0x40, 0x31, 0xB0, 0x30, 0x40, 0xD0, 0x40, 0xD1, 0xB0, 0x30, 0xB0, 0xD1, 0xB0, 0x80, 0x10,
    0x81, 0xF1,
    // 43: B (32,20) (32,107); (32,20) (80,20) (80,60) (32,60); (32,60) (88,60) (88,107) (32,107)
    0x40, 0x28, 0x41, 0xD6, 0x40, 0x28, 0xA0, 0x28, 0xA0, 0x78, 0x41, 0x78, 0x40, 0x78, 0xB0, 0x78,
    0xB0, 0xD6, 0x41, 0xD7,
    // 53: / (10,10) (30,0)
    0x14, 0x14, 0x3D, 0x01,
    // 55: X (0,0) (16,16) exactly diagonal; (0,20) (17,4) mostly horizontal
    0x00, 0x00, 0x21, 0x20, 0x00, 0x28, 0x23, 0x09,
    // 59: A3A0, empty
    0x01, 0x01,
    // 60: a second glyph for A (0,0) (127,127), which the first A hides
    0x00, 0x00, 0xFF, 0xFF,
    // 62: end; the last code has no glyph in the stream
};

const uint16_t fixturecodes[] = {
    0x0020, 0x0021, 0x0041, 0xBBD2, 0xAECA, 0xDABF, 0xD0D6,
    0x0042, 0x002F, 0x0058, 0xA0A3, 0x0041, 0x1234,
};

}  // namespace

const currentfont& fixturefont() {
    static const currentfont f(fixturecodes, uint16_t(sizeof fixturecodes / sizeof fixturecodes[0]),
                               fixturestream, int32_t(sizeof fixturestream / 2));
    return f;
}

// Rows y0 .. y1 - 1, columns x0 .. x1 - 1 of a canvas as text, one line a
// row: '.' white, '#' black, 'r' red, 'y' yellow, '?' anything else.
std::string canvasart(const mybitmap& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::string s;
    for (int32_t y = y0; y < y1; y++) {
        for (int32_t x = x0; x < x1; x++) {
            uint32_t p = c.rows[y][x];
            s += p == colourwhite    ? '.'
                 : p == colourblack  ? '#'
                 : p == colourred    ? 'r'
                 : p == colouryellow ? 'y'
                                     : '?';
        }
        s += '\n';
    }
    return s;
}

bool samepicture(const mybitmap& a, const mybitmap& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int32_t y = 0; y < a.height; y++)
        for (int32_t x = 0; x < a.width; x++)
            if (a.rows[y][x] != b.rows[y][x]) return false;
    return true;
}

bool blank(const mybitmap& c) {
    for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++)
            if (c.rows[y][x] != colourwhite) return false;
    return true;
}
