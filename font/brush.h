// The brush outlines: for a GBK hanzi, the filled outline of each of its
// strokes, in writing order, with the stroke's median (its centre line from
// where the brush enters to where it leaves).
//
// Grid: 1024 units, x right, y down; x / 8 and y / 8 are the stroke font's
// 128 grid, so a brush glyph lies where the stroke glyph of the same code
// does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Units of the brush grid across a cell.
constexpr int32_t brushgrid = 1024;

// A point of an outline or a median. on: on the curve; otherwise the control
// point of the quadratic from the point before it to the point after it.
struct brushpoint {
    int32_t x;
    int32_t y;
    bool on;
};

// One stroke. outline is a closed contour: its first and last points are the
// same point on the curve, and a control point always lies between two
// points on the curve, so the contour is a run of lines (on to on) and
// quadratics (on, control, on). median is a polyline of points on the curve,
// in the direction the stroke is written.
struct brushstroke {
    std::vector<brushpoint> outline;
    std::vector<brushpoint> median;
};

// Number of codes with a brush glyph, and the i-th of them in increasing
// order (0 outside 0 .. brushcount() - 1).
int32_t brushcount();
uint16_t brushcode(int32_t i);

// Whether the code has a brush glyph.
bool hasbrush(uint16_t code);

// The strokes of the code's brush glyph in writing order, replacing what
// strokes held (its vectors are reused). False, with strokes empty, when
// the code has no brush glyph or its entry does not decode to one (a
// contour left open, a control point not between two points on the curve,
// a point off the grid, or digits past the glyph's end).
bool brushglyph(uint16_t code, std::vector<brushstroke>& strokes);

// Hands every piece of a closed outline to line(from, to) or quad(from,
// control, to), in order.
template <class linefn, class quadfn>
void forbrushsegments(const std::vector<brushpoint>& outline, linefn line, quadfn quad) {
    for (size_t i = 1; i < outline.size(); i++) {
        const brushpoint& from = outline[i - 1];
        if (outline[i].on) {
            line(from, outline[i]);
        } else if (i + 1 < outline.size()) {
            quad(from, outline[i], outline[i + 1]);
            i++;
        }
    }
}

// Decodes one glyph's digits (count of them, coded as brushdata.h says)
// into strokes: what brushglyph does with a table entry. False, with
// strokes empty, for digits that are not one whole valid glyph.
bool decodebrush(const char* digits, int32_t count, std::vector<brushstroke>& strokes);
