// The brush outlines and the further GBK hanzi of the stroke font: every
// table entry decodes to a valid glyph, the two tables agree with each other
// and with the stroke font stroke for stroke, and bad digits are refused.
#include "font/brush.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "font/brushdata.h"
#include "font/extrafont.h"
#include "font/font.h"
#include "font/outline.h"
#include "linearlookup.h"

namespace {

// The code as GBK bytes, lead byte first, for messages.
std::string hexcode(uint16_t code) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02X%02X", code & 0xFF, code >> 8);
    return buf;
}

// Which table a two-byte code's character belongs to, by the C library's
// converters: 2 for a GB2312 hanzi (rows B0..F7), 1 for another GBK
// character, 0 for none.
int gbkkind(uint16_t code) {
    char in[2] = {char(code & 0xFF), char(code >> 8)};
    auto converts = [&](const char* from) {
        iconv_t cd = iconv_open("UTF-8", from);
        if (cd == iconv_t(-1)) return false;
        char buf[8];
        char* ip = in;
        char* op = buf;
        size_t il = 2, ol = sizeof buf;
        bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
        iconv_close(cd);
        return ok;
    };
    uint8_t lead = code & 0xFF;
    if (lead >= 0xB0 && lead <= 0xF7 && converts("GB2312")) return 2;
    return converts("GBK") ? 1 : 0;
}

// The strokes of a stroke-font glyph as polylines.
std::vector<std::vector<fontpoint>> fontstrokes(const currentfont& f, uint16_t code) {
    std::vector<std::vector<fontpoint>> strokes;
    f.walkglyph(f.findglyph(code), [&](fontpoint a, fontpoint b, int32_t k) {
        if (k == 0) strokes.push_back({a});
        strokes.back().push_back(b);
    });
    return strokes;
}

// A brush point on the stroke font's grid.
fontpoint tofont(const brushpoint& p) {
    return {(p.x + 4) / 8, (p.y + 4) / 8};
}

// Whether the stroke font has the brush glyph's strokes in the same order:
// each stroke-font stroke starts and ends within a unit of the median of
// the brush stroke it matches; a brush stroke with no stroke-font stroke has
// a median too short to make one (all its points on one font point).
std::string samestrokes(const std::vector<brushstroke>& brush,
                        const std::vector<std::vector<fontpoint>>& font) {
    auto near = [](fontpoint a, fontpoint b) {
        return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
    };
    size_t j = 0;
    for (size_t k = 0; k < brush.size(); k++) {
        const std::vector<brushpoint>& m = brush[k].median;
        fontpoint a = tofont(m.front()), b = tofont(m.back());
        if (j < font.size() && near(a, font[j].front()) && near(b, font[j].back())) {
            j++;
            continue;
        }
        for (const brushpoint& p : m)
            if (!near(tofont(p), a)) return "stroke " + std::to_string(k) + " differs";
    }
    if (j != font.size()) return "stroke font has " + std::to_string(font.size() - j) + " more";
    return "";
}

// The shape of one decoded brush glyph; "" when it is valid.
std::string brushshape(const std::vector<brushstroke>& strokes) {
    if (strokes.empty()) return "no strokes";
    auto ingrid = [](const brushpoint& p) {
        return p.x >= 0 && p.y >= 0 && p.x < brushgrid && p.y < brushgrid;
    };
    for (size_t k = 0; k < strokes.size(); k++) {
        const std::vector<brushpoint>& o = strokes[k].outline;
        std::string at = "stroke " + std::to_string(k) + ": ";
        if (o.size() < 3) return at + "outline of fewer than 3 points";
        if (o.front().x != o.back().x || o.front().y != o.back().y || !o.front().on || !o.back().on)
            return at + "outline not closed";
        int32_t lines = 0, quads = 0;
        forbrushsegments(
            o, [&](brushpoint, brushpoint) { lines++; },
            [&](brushpoint, brushpoint, brushpoint) { quads++; });
        int32_t points = 1 + lines + 2 * quads;
        if (points != int32_t(o.size())) return at + "a control point not between two on the curve";
        for (const brushpoint& p : o)
            if (!ingrid(p)) return at + "outline point off the grid";
        if (strokes[k].median.empty()) return at + "no median";
        for (const brushpoint& p : strokes[k].median)
            if (!ingrid(p) || !p.on) return at + "median point off the grid or off the curve";
    }
    return "";
}

// Digits of a glyph made by hand: points as differences, in the two-digit
// form (dx, dy in -16..15) or the five-digit one.
struct digitwriter {
    std::string digits;
    void digit(uint32_t v) { digits += brushdigit(int32_t(v)); }
    void point(int32_t dx, int32_t dy, bool on) {
        if (dx >= -16 && dx < 16 && dy >= -16 && dy < 16) {
            uint32_t v = uint32_t(on) << 10 | uint32_t(dx + 16) << 5 | uint32_t(dy + 16);
            digit(v >> 6);
            digit(v & 63);
            return;
        }
        uint32_t v = 0b111u << 27 | uint32_t(on) << 26 | uint32_t(dx + 1024) << 15 |
                     uint32_t(dy + 1024) << 4;
        for (int k = 4; k >= 0; k--) digit(v >> (6 * k) & 63);
    }
    void end() {
        digit(8);
        digit(16);
    }
};

// A one-stroke glyph: the outline given as differences, then a median of
// two points.
struct handpoint {
    int32_t dx, dy;
    bool on;
};
std::string handglyph(const std::vector<handpoint>& outline) {
    digitwriter w;
    w.digit(1);
    for (const handpoint& p : outline) w.point(p.dx, p.dy, p.on);
    w.end();
    w.point(0, 1, true);
    w.point(0, 5, true);
    w.end();
    return w.digits;
}

}  // namespace

TEST(brushtable, coversEveryGb2312HanziAndFurtherGbkOnesInCodeOrder) {
    int32_t gb = 0, further = 0;
    for (int32_t i = 0; i < brushcount(); i++) {
        uint16_t c = brushcode(i);
        if (i > 0) {
            EXPECT_LT(brushcode(i - 1), c) << i;
        }
        int kind = gbkkind(c);
        EXPECT_NE(kind, 0) << hexcode(c);
        (kind == 2 ? gb : further)++;
    }
    EXPECT_EQ(gb, 6763);
    EXPECT_EQ(further, 2768);
    EXPECT_EQ(brushcode(-1), 0);
    EXPECT_EQ(brushcode(brushcount()), 0);
    // Codes with no brush glyph: ASCII, a GB2312 symbol, the ideographic
    // space, a GBK hanzi the source lacks, an unused code.
    for (uint16_t c : {uint16_t(0x41), uint16_t(0xA1A3), uint16_t(0xA1A1),
                       uint16_t(0x4181 + 0x0100), uint16_t(0xFFFF)}) {
        if (hasbrush(c)) continue;  // a code the source happens to have
        std::vector<brushstroke> s(1);
        EXPECT_FALSE(brushglyph(c, s)) << hexcode(c);
        EXPECT_TRUE(s.empty());
    }
    EXPECT_FALSE(hasbrush(0x41));
    EXPECT_FALSE(hasbrush(0xA1A1));
}

TEST(brushtable, everyGlyphDecodesAndMatchesTheStrokeFontStrokeForStroke) {
    // The stroke font's 一, 十 and 口 are given entry by entry, not made from
    // the medians (its 口 has two strokes): they are not compared.
    const std::set<uint16_t> given = {0xBBD2, 0xAECA, 0xDABF};
    std::vector<brushstroke> strokes;
    int32_t matched = 0;
    for (int32_t i = 0; i < brushcount(); i++) {
        uint16_t c = brushcode(i);
        ASSERT_TRUE(hasbrush(c)) << hexcode(c);
        ASSERT_TRUE(brushglyph(c, strokes)) << hexcode(c);
        EXPECT_EQ(brushshape(strokes), "") << hexcode(c);
        const currentfont& f = gbkkind(c) == 2 ? builtinfont() : extrafont();
        ASSERT_NE(f.findglyph(c), noglyph) << hexcode(c);
        std::vector<std::vector<fontpoint>> font = fontstrokes(f, c);
        if (given.count(c)) continue;
        std::string diff = samestrokes(strokes, font);
        EXPECT_EQ(diff, "") << hexcode(c);
        matched += diff.empty();
    }
    EXPECT_EQ(matched, brushcount() - int32_t(given.size()));
}

TEST(brushtable, knownGlyphsHaveTheirStrokeCountsAndPlaces) {
    // 永 (D3C0) has five strokes, its first the dot at the top; 個 (8280),
    // a further GBK hanzi, ten; 檔 (996E) seventeen.
    const struct {
        uint16_t code;
        size_t strokes;
    } cases[] = {{0xC0D3, 5}, {0x8082, 10}, {0x6E99, 17}, {0xBBD2, 1}, {0xDABF, 3}};
    std::vector<brushstroke> s;
    for (const auto& c : cases) {
        ASSERT_TRUE(brushglyph(c.code, s)) << hexcode(c.code);
        EXPECT_EQ(s.size(), c.strokes) << hexcode(c.code);
    }
    ASSERT_TRUE(brushglyph(0xC0D3, s));
    int32_t top = brushgrid;
    for (const brushstroke& k : s)
        for (const brushpoint& p : k.outline) top = std::min(top, p.y);
    int32_t dottop = brushgrid;
    for (const brushpoint& p : s[0].outline) dottop = std::min(dottop, p.y);
    EXPECT_EQ(dottop, top);
}

TEST(brushdecode, refusesDigitsThatAreNotOneWholeGlyph) {
    // A valid hand-made glyph: a triangle with one quadratic side.
    const std::string good = handglyph(
        {{100, 100, true}, {10, 0, true}, {0, 10, false}, {-10, 0, true}, {0, -10, true}});
    std::vector<brushstroke> s;
    ASSERT_TRUE(decodebrush(good.data(), int32_t(good.size()), s));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].outline.size(), 5u);
    EXPECT_EQ(s[0].outline[2].on, false);
    EXPECT_EQ(s[0].median.back().y, 106);

    const struct {
        const char* name;
        std::string digits;
    } cases[] = {
        {"empty", ""},
        {"no strokes", std::string(1, '#')},
        {"trailing digit", good + "#"},
        {"backslash", "\\" + good.substr(1)},
        {"quote", good.substr(0, 3) + "\"" + good.substr(4)},
        {"zero byte", good.substr(0, 3) + std::string(1, '\0') + good.substr(4)},
        {"open contour",
         handglyph({{100, 100, true}, {10, 0, true}, {0, 10, true}, {-10, 0, true}})},
        {"two controls",
         handglyph(
             {{100, 100, true}, {10, 0, false}, {0, 10, false}, {-10, 0, true}, {0, -10, true}})},
        {"starts off the curve", handglyph({{100, 100, false}, {10, 0, true}, {-10, 0, true}})},
        {"off the grid", handglyph({{1000, 100, true}, {30, 0, true}, {-30, 0, true}})},
        {"left of the grid", handglyph({{-5, 100, true}, {10, 0, true}, {-10, 0, true}})},
    };
    for (const auto& c : cases) {
        std::vector<brushstroke> out(2);
        EXPECT_FALSE(decodebrush(c.digits.data(), int32_t(c.digits.size()), out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    // Every prefix of a real glyph, and a null or negative count, is refused.
    ASSERT_TRUE(brushglyph(0xC0D3, s));
    std::string real = good;
    for (size_t n = 0; n < real.size(); n++) EXPECT_FALSE(decodebrush(real.data(), int32_t(n), s));
    EXPECT_FALSE(decodebrush(nullptr, 10, s));
    EXPECT_FALSE(decodebrush(good.data(), -1, s));
}

TEST(extrafonttable, everyFurtherHanziDecodesToAValidGlyph) {
    const currentfont& f = extrafont();
    ASSERT_EQ(f.glyphcount, 2768);
    EXPECT_FALSE(f.builtin());
    std::set<uint16_t> brushfurther;
    for (int32_t i = 0; i < brushcount(); i++)
        if (gbkkind(brushcode(i)) == 1) brushfurther.insert(brushcode(i));
    std::set<uint16_t> codes;
    int32_t expect = 0;
    for (int32_t i = 0; i < f.glyphcount; i++) {
        uint16_t c = f.codes[i];
        EXPECT_EQ(gbkkind(c), 1) << hexcode(c);
        // The built-in font draws nothing for it (F8A0..F8A2 are empty
        // glyphs there).
        EXPECT_TRUE(fontstrokes(builtinfont(), c).empty()) << hexcode(c);
        codes.insert(c);
        if (i > 0) {
            uint16_t p = f.codes[i - 1];
            EXPECT_LT(uint16_t(p << 8 | p >> 8), uint16_t(c << 8 | c >> 8)) << hexcode(c);
        }
        // Glyph i starts where glyph i - 1 ends; it has a stroke of two
        // points or more, none longer than a stroke outline holds, and ends
        // with both bits on its last entry.
        int32_t start = f.findglyph(c);
        ASSERT_EQ(start, expect) << hexcode(c);
        EXPECT_EQ(start, findglyphlinear(f, c));
        int32_t segments = 0, run = 0, longest = 0;
        int32_t end = f.walkglyph(start, [&](fontpoint, fontpoint, int32_t k) {
            segments++;
            run = k == 0 ? 1 : run + 1;
            longest = std::max(longest, run + 1);
        });
        EXPECT_GT(segments, 0) << hexcode(c);
        EXPECT_LE(longest, maxoutlinestrokepoints) << hexcode(c);
        ASSERT_GT(end, start);
        EXPECT_EQ(f.stream[2 * (end - 1)] & 1, 1) << hexcode(c);
        EXPECT_EQ(f.stream[2 * (end - 1) + 1] & 1, 1) << hexcode(c);
        expect = end;
    }
    EXPECT_EQ(expect, f.streamlength);
    EXPECT_EQ(codes, brushfurther);
}
