// The stroke font.
//
// Glossary:
//   code     a character's 16-bit code: the byte of a one-byte character,
//            or the two GBK bytes read little-endian (lead byte low), so
//            一 (D2 BB) is 0xBBD2.
//   glyph    the strokes of one character; glyph i is the i-th code of the
//            code table and the i-th run of entries in the stroke stream.
//   entry    two bytes of the stroke stream: x << 1 | stroke end, then
//            y << 1 | glyph end; x and y on a 128-unit grid, y down.
//   stroke   a polyline: the points from the one after the previous stroke's
//            end up to the next entry with the stroke-end (or glyph-end) bit.
//            A stroke of one point draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

// Font units to pixels at a cell of one pixel: the grid is 128 units wide.
constexpr double fontscale = 1.0 / 128;

// No glyph for a code.
constexpr int32_t noglyph = -1;

// Longest stroke cut: decoding treats the 100000th point joined as a stroke end.
constexpr int32_t maxstrokesegments = 100000;

// A font point after the shift: x and y in 0 .. 127, y down.
struct fontpoint {
    int32_t x;
    int32_t y;
};

// A stroke font: its tables (not owned; they must outlive it) and the glyph
// index built from them on the first lookup. Read-only once made: the
// index is built once, safely from several threads at once. glyphcount 0
// means no font: lookups throw std::runtime_error("error to get font").
struct currentfont {
    const uint16_t glyphcount = 0;
    const uint16_t* const codes = nullptr;  // glyphcount codes
    const int32_t streamlength = 0;         // entries
    const uint8_t* const stream = nullptr;  // 2 * streamlength bytes

    // No font.
    currentfont() = default;
    // A font over these tables. A null code table counts as no codes, a
    // null stream or a negative length as no entries.
    currentfont(const uint16_t* codes, uint16_t count, const uint8_t* stream, int32_t length);
    ~currentfont();
    currentfont(const currentfont&) = delete;
    currentfont& operator=(const currentfont&) = delete;

    // Whether the tables are the built-in font's.
    bool builtin() const;

    // Entry index of the glyph's first entry, or noglyph. Throws when there
    // is no font.
    int32_t findglyph(uint16_t code) const;

    // Decodes the glyph that starts at entry `glyph`: one-point strokes are
    // skipped, and every segment of every other stroke is handed to
    // segment(earlier, later, k), k = 0 for a stroke's first segment, in
    // stroke order. A stroke ends at an entry with the stroke-end or
    // glyph-end bit, or after maxstrokesegments segments; the glyph ends at
    // the first glyph-end bit. Never reads past the stream: a glyph the
    // stream cuts short ends there. Returns the entry just past the glyph's
    // last entry (streamlength when cut short); a position outside
    // [0, streamlength) draws nothing and comes back unchanged.
    template <class segmentfn>
    int32_t walkglyph(int32_t glyph, segmentfn segment) const;

  private:
    // findglyph's answer for every code, once built.
    mutable std::once_flag indexonce;
    mutable std::unique_ptr<int32_t[]> index;
};

// Throws std::runtime_error("error to get font") for a font with neither
// codes nor stroke entries: what drawing a character checks first.
void requiredrawablefont(const currentfont& font);

// Where a glyph's font points land in a cell of width x height pixels (a
// height of 0: the width) whose origin is at (x, y): v = p * size / 128 +
// origin + offset, truncated toward zero in double precision (an offset of
// 0.5 rounds instead).
struct glyphscale {
    int64_t x, y;
    double width, height, offset;
    glyphscale(int64_t x, int64_t y, int32_t w, int32_t h, double offset = 0)
        : x(x), y(y), width(w), height(h != 0 ? h : w), offset(offset) {}
    int64_t px(fontpoint p) const { return int64_t(p.x * width * fontscale + x + offset); }
    int64_t py(fontpoint p) const { return int64_t(p.y * height * fontscale + y + offset); }
};

// The built-in font, made on first use and kept for the life of the process.
const currentfont& builtinfont();

// The code of the character that starts at text (two bytes when the first
// has the high bit set). A null text gives 0.
uint16_t charcode(const char* text);

template <class segmentfn>
int32_t currentfont::walkglyph(int32_t glyph, segmentfn segment) const {
    const uint8_t* s = stream;
    int32_t n = streamlength;
    if (glyph < 0 || glyph >= n || !s) return glyph;
    int32_t e = glyph;
    while (e < n) {
        uint8_t bx = s[2 * e], by = s[2 * e + 1];
        if (by & 1) return e + 1;
        if (bx & 1) {  // one-point stroke
            e++;
            continue;
        }
        fontpoint prev{bx >> 1, by >> 1};
        for (int32_t k = 0;; k++) {
            if (++e >= n) return n;
            bx = s[2 * e];
            by = s[2 * e + 1];
            fontpoint next{bx >> 1, by >> 1};
            segment(prev, next, k);
            prev = next;
            if (by & 1) return e + 1;
            if ((bx & 1) || k + 1 == maxstrokesegments) break;
        }
        e++;
    }
    return n;
}
