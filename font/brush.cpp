/*
 * Finds a character's packed digits by binary search and unpacks them into strokes, each an
 * outline followed by its median. A glyph is one digit for the stroke count, then point lists,
 * each closed by an end mark; points are stored as differences of varying length from the point
 * before. A reader walks the digits once, front to back, and lookup tables built at compile time
 * serve it. Failure at any step leaves the caller's vector empty, so no partial glyph gets out.
 */
#include "font/brush.h"

#include <algorithm>

#include "font/brushdata.h"

namespace {

// The point forms: digits, tag, tag bits, field bits.
struct pointform {
    int32_t digits;
    uint32_t tag;
    int32_t tagbits;
    int32_t bits;
};
// After the tag come one on-curve bit and two fields biased by half their range: -16..15 in the
// short form, -1024..1023 in the longest. Bits left over at the low end are ignored.
constexpr pointform forms[] = {
    {2, 0b0, 1, 5}, {3, 0b10, 2, 7}, {4, 0b110, 3, 10}, {5, 0b111, 3, 11}};

// The end mark: a short-form control point equal to the point before it.
constexpr int32_t endmark0 = 8, endmark1 = 16;

// brushdigitvalue of every character, and the form a point's first digit
// starts, looked up.
struct decodetables {
    int8_t value[256];
    const pointform* form[64];
    constexpr decodetables() : value{}, form{} {
        for (int32_t c = 0; c < 256; c++) value[c] = int8_t(brushdigitvalue(char(c)));
        // The tags 0, 10, 110 and 111 cover every 6-bit value exactly once, so no entry stays
        // null. Digit 40 is 101000, begins with 10 and takes the three-digit form.
        for (uint32_t v = 0; v < 64; v++)
            for (const pointform& g : forms)
                if (v >> (6 - g.tagbits) == g.tag) {
                    form[v] = &g;
                    break;
                }
    }
};
constexpr decodetables tables;

struct reader {
    const char* digits;
    int32_t count;
    int32_t at = 0;

    int32_t next() { return at < count ? tables.value[uint8_t(digits[at++])] : -1; }
    // Ask this only between points: the same two digits may also occur inside a longer point.
    bool atendmark() const {
        return at + 1 < count && tables.value[uint8_t(digits[at])] == endmark0 &&
               tables.value[uint8_t(digits[at + 1])] == endmark1;
    }
    // The next point's difference; false past the end or on a bad digit.
    bool point(int32_t& dx, int32_t& dy, bool& on) {
        int32_t first = next();
        if (first < 0) return false;
        const pointform* f = tables.form[first];
        uint64_t v = uint32_t(first);
        for (int32_t k = 1; k < f->digits; k++) {
            int32_t d = next();
            if (d < 0) return false;
            v = v << 6 | uint32_t(d);
        }
        int32_t total = 6 * f->digits;
        int32_t half = 1 << (f->bits - 1);
        uint64_t mask = (uint64_t(1) << f->bits) - 1;
        // Fields are read from the top down. Digits 24, 17 give 011000 010001: tag 0, on 1, then
        // 10000 and 10001, so dx = 0 and dy = 1.
        on = (v >> (total - f->tagbits - 1)) & 1;
        dx = int32_t((v >> (total - f->tagbits - 1 - f->bits)) & mask) - half;
        dy = int32_t((v >> (total - f->tagbits - 1 - 2 * f->bits)) & mask) - half;
        return true;
    }
};

// Reads points up to an end mark into out; false on bad digits or a point
// off the grid.
bool readpoints(reader& r, int32_t& x, int32_t& y, std::vector<brushpoint>& out) {
    out.clear();
    while (!r.atendmark()) {
        int32_t dx, dy;
        bool on;
        if (!r.point(dx, dy, on)) return false;
        x += dx;
        y += dy;
        if (x < 0 || y < 0 || x >= brushgrid || y >= brushgrid) return false;
        out.push_back({x, y, on});
    }
    r.at += 2;
    return true;
}

// A closed contour of lines and quadratics.
bool closedoutline(const std::vector<brushpoint>& o) {
    if (o.size() < 2 || !o.front().on || !o.back().on) return false;
    if (o.front().x != o.back().x || o.front().y != o.back().y) return false;
    // Two control points in a row are refused, so each quadratic has its own end point on the
    // curve.
    for (size_t i = 1; i < o.size(); i++)
        if (!o[i].on && !o[i - 1].on) return false;
    return true;
}

bool medianline(const std::vector<brushpoint>& m) {
    return !m.empty() && std::all_of(m.begin(), m.end(), [](const brushpoint& p) { return p.on; });
}

// The glyph number of a code, or -1.
int32_t brushindex(uint16_t code) {
    const uint16_t* end = brushcodes + brushglyphcount;
    // The search needs brushcodes in ascending order.
    const uint16_t* at = std::lower_bound(brushcodes, end, code);
    return at != end && *at == code ? int32_t(at - brushcodes) : -1;
}

}  // namespace

bool decodebrush(const char* digits, int32_t count, std::vector<brushstroke>& strokes) {
    reader r{digits, digits ? std::max(count, 0) : 0};
    int32_t n = r.next();
    bool ok = n > 0;
    if (ok) strokes.resize(size_t(n));
    // The position runs on from outline to median and from stroke to stroke, so the lists must be
    // read in stored order.
    int32_t x = 0, y = 0;
    for (int32_t i = 0; ok && i < n; i++) {
        brushstroke& s = strokes[size_t(i)];
        ok = readpoints(r, x, y, s.outline) && closedoutline(s.outline) &&
             readpoints(r, x, y, s.median) && medianline(s.median);
    }
    // Digits left over after the last stroke also make the glyph fail.
    if (ok && r.at == r.count) return true;
    strokes.clear();
    return false;
}

int32_t brushcount() {
    return brushglyphcount;
}

uint16_t brushcode(int32_t i) {
    return i >= 0 && i < brushglyphcount ? brushcodes[i] : 0;
}

bool hasbrush(uint16_t code) {
    return brushindex(code) >= 0;
}

bool brushglyph(uint16_t code, std::vector<brushstroke>& strokes) {
    int32_t i = brushindex(code);
    if (i < 0) {
        strokes.clear();
        return false;
    }
    uint32_t from = brushstarts[i], to = brushstarts[i + 1];
    if (from > to || to > uint32_t(brushdigitcount)) {
        strokes.clear();
        return false;
    }
    return decodebrush(brushdigits + from, int32_t(to - from), strokes);
}
