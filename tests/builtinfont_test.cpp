// The built-in font's own tables: the glyphs given entry by entry, the glyph
// table's order and numbers, coverage of ASCII and GB2312, and the shape of
// every glyph in the stream.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font/font.h"
#include "font/fontdata.h"
#include "font/outline.h"

namespace {

constexpr uint16_t twobyte(uint8_t lead, uint8_t trail) {
    return uint16_t(lead | trail << 8);
}

constexpr uint16_t ideographicspace = twobyte(0xA1, 0xA1);

// The code as GBK bytes, lead byte first, for messages.
std::string hexcode(uint16_t code) {
    char buf[8];
    if (code < 0x100)
        snprintf(buf, sizeof buf, "%02X", code);
    else
        snprintf(buf, sizeof buf, "%02X%02X", code & 0xFF, code >> 8);
    return buf;
}

// Every two-byte code that GB2312 defines, by the C library's converter.
std::vector<uint16_t> gb2312codes() {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    if (cd == iconv_t(-1)) return {};
    std::vector<uint16_t> out;
    for (int lead = 0xA1; lead <= 0xFE; lead++)
        for (int trail = 0xA1; trail <= 0xFE; trail++) {
            char in[2] = {char(lead), char(trail)};
            char buf[8];
            char* ip = in;
            char* op = buf;
            size_t il = 2, ol = sizeof buf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0)
                out.push_back(twobyte(uint8_t(lead), uint8_t(trail)));
        }
    iconv_close(cd);
    return out;
}

// The entries of the glyph that starts at stream entry `start`, up to and
// including its glyph end.
std::vector<uint8_t> glyphbytes(int32_t start) {
    std::vector<uint8_t> out;
    for (int32_t e = start; e < storedstreamlength; e++) {
        out.push_back(strokestream[2 * e]);
        out.push_back(strokestream[2 * e + 1]);
        if (strokestream[2 * e + 1] & 1) break;
    }
    return out;
}

bool drawsastroke(uint16_t code) {
    int32_t glyph = builtinfont().findglyph(code);
    bool any = false;
    if (glyph != noglyph)
        builtinfont().walkglyph(glyph, [&](fontpoint, fontpoint, int32_t) { any = true; });
    return any;
}

struct builtinfonttables : ::testing::Test {};

}  // namespace

TEST_F(builtinfonttables, tellingGlyphsHaveExactlyTheirEntries) {
    const struct {
        uint16_t code;
        int32_t number;
        std::vector<uint8_t> entries;
    } cases[] = {
        {0x0020, 0, {0x01, 0x01}},
        {0x0021, 1, {0x3D, 0x26, 0x3C, 0xA2, 0x3C, 0x28, 0x42, 0x28, 0x42, 0xA2, 0x3D,
                     0xA2, 0x3C, 0xC0, 0x3C, 0xDA, 0x42, 0xDA, 0x42, 0xC0, 0x3D, 0xC1}},
        {0x0041, 33, {0x27, 0xD6, 0x50, 0xD6, 0x7B, 0xD6, 0x10, 0xD6, 0x3C, 0x2C,
                      0x69, 0xD6, 0x22, 0x94, 0x57, 0x94, 0x02, 0xD6, 0x27, 0xD7}},
        {0xBBD2, 3506, {0x10, 0x7C, 0xEF, 0x7D}},                          // 一
        {0xAECA, 2741, {0x0A, 0x70, 0xF1, 0x70, 0x7E, 0xF6, 0x7F, 0x0D}},  // 十
        {0xDABF,
         1751,
         {0x38, 0xDE, 0x38, 0x34, 0xC6, 0x34, 0xC7, 0xDA, 0x38, 0xBE, 0xC7, 0xBF}},  // 口
    };
    for (const auto& c : cases) {
        ASSERT_LT(c.number, int32_t(storedglyphcount));
        EXPECT_EQ(glyphcodes[c.number], c.code) << hexcode(c.code);
        int32_t start = builtinfont().findglyph(c.code);
        ASSERT_NE(start, noglyph) << hexcode(c.code);
        EXPECT_EQ(glyphbytes(start), c.entries) << hexcode(c.code);
    }
    EXPECT_EQ(builtinfont().findglyph(0x0020), 0);
}

TEST_F(builtinfonttables, glyphTableHasItsCountOrderAndLastGlyph) {
    ASSERT_EQ(storedglyphcount, 7544);
    EXPECT_EQ(builtinfont().glyphcount, storedglyphcount);
    EXPECT_EQ(builtinfont().streamlength, storedstreamlength);
    // The stream holds exactly one glyph end per glyph, the last on its
    // last entry.
    int32_t ends = 0;
    for (int32_t e = 0; e < storedstreamlength; e++) ends += strokestream[2 * e + 1] & 1;
    EXPECT_EQ(ends, storedglyphcount);
    EXPECT_EQ(strokestream[2 * storedstreamlength - 1] & 1, 1);
    // The last glyph: number 7543, GBK F8 A2, ending on the stream's last entry.
    EXPECT_EQ(glyphcodes[7543], twobyte(0xF8, 0xA2));
    int32_t last = builtinfont().findglyph(twobyte(0xF8, 0xA2));
    ASSERT_NE(last, noglyph);
    EXPECT_EQ(last + int32_t(glyphbytes(last).size() / 2), storedstreamlength);
    // The ideographic space has no glyph.
    EXPECT_EQ(builtinfont().findglyph(ideographicspace), noglyph);

    // Order: ASCII 20..7E, then two-byte codes by lead byte A3, A1, B0..F7,
    // A2, A4..A9, F8, each group in ascending trail byte; all distinct.
    std::vector<int> leads = {0xA3, 0xA1};
    for (int l = 0xB0; l <= 0xF7; l++) leads.push_back(l);
    leads.push_back(0xA2);
    for (int l = 0xA4; l <= 0xA9; l++) leads.push_back(l);
    leads.push_back(0xF8);
    auto rank = [&](uint16_t code) {
        if (code < 0x80) return -1;
        for (size_t i = 0; i < leads.size(); i++)
            if ((code & 0xFF) == leads[i]) return int(i);
        return 1000;
    };
    for (int32_t i = 0; i < 95; i++) EXPECT_EQ(glyphcodes[i], 0x20 + i);
    int32_t twobytes = 0, a3 = 0, f8 = 0;
    std::set<uint16_t> seen;
    for (int32_t i = 0; i < storedglyphcount; i++) {
        uint16_t c = glyphcodes[i];
        EXPECT_TRUE(seen.insert(c).second) << "repeated " << hexcode(c);
        EXPECT_LT(rank(c), 1000) << hexcode(c);
        if (c >= 0x80) twobytes++;
        if ((c & 0xFF) == 0xA3) a3++;
        if ((c & 0xFF) == 0xF8) f8++;
        if (i == 0) continue;
        uint16_t p = glyphcodes[i - 1];
        auto key = [&](uint16_t x) { return std::pair(rank(x), x < 0x80 ? x : x >> 8); };
        bool ordered = key(p) < key(c);
        EXPECT_TRUE(ordered) << hexcode(p) << " before " << hexcode(c) << " at " << i;
    }
    EXPECT_EQ(twobytes, 7449);
    EXPECT_EQ(a3, 96);  // trail bytes A0..FF
    EXPECT_EQ(f8, 3);   // trail bytes A0..A2
}

TEST_F(builtinfonttables, coversAsciiAndEveryGb2312Code) {
    std::vector<uint16_t> gb = gb2312codes();
    ASSERT_EQ(gb.size(), 7445u);  // 682 symbols and 6763 hanzi
    std::set<uint16_t> covered;
    for (uint16_t c = 0x21; c <= 0x7E; c++) {
        EXPECT_TRUE(drawsastroke(c)) << hexcode(c);
        covered.insert(c);
    }
    covered.insert(0x20);
    EXPECT_NE(builtinfont().findglyph(0x20), noglyph);
    EXPECT_FALSE(drawsastroke(0x20));
    for (uint16_t c : gb) {
        covered.insert(c);
        if (c == ideographicspace) continue;  // no glyph: it draws nothing
        EXPECT_TRUE(drawsastroke(c)) << hexcode(c);
    }
    // The glyphs beyond ASCII and GB2312 (A3A0, A3FF, F8A0..F8A2) are empty.
    for (int32_t i = 0; i < storedglyphcount; i++) {
        uint16_t c = glyphcodes[i];
        if (covered.count(c)) continue;
        EXPECT_EQ(glyphbytes(builtinfont().findglyph(c)), (std::vector<uint8_t>{0x01, 0x01}))
            << hexcode(c);
    }
}

TEST_F(builtinfonttables, everyGlyphIsWellFormed) {
    // Walk the stream glyph by glyph: the glyph's last entry carries both
    // bits; no stroke is longer than the outline store holds; one-byte
    // glyphs stay in the left half of the cell, so they fit a half-width
    // box.
    int32_t start = 0, longest = 0;
    for (int32_t i = 0; i < storedglyphcount; i++) {
        ASSERT_LT(start, storedstreamlength) << i;
        std::vector<uint8_t> g = glyphbytes(start);
        uint16_t code = glyphcodes[i];
        EXPECT_EQ(g[g.size() - 2] & 1, 1) << "no stroke end on the last entry of " << hexcode(code);
        EXPECT_EQ(g.back() & 1, 1) << hexcode(code);
        int32_t points = 0;
        for (size_t e = 0; e < g.size(); e += 2) {
            points++;
            if (code < 0x80) {
                EXPECT_LT(g[e] >> 1, 64) << hexcode(code);
            }
            if (g[e] & 1) {
                longest = std::max(longest, points);
                points = 0;
            }
        }
        start += int32_t(g.size() / 2);
    }
    EXPECT_EQ(start, storedstreamlength);
    EXPECT_LE(longest, maxoutlinestrokepoints);
}

TEST_F(builtinfonttables, kanaStrokesRunInWritingOrderAndDirection) {
    // Where a stroke of a kana starts and ends: the first strokes of あ and
    // セ are their horizontals, written left to right; the long strokes of
    // シ and ン rise to the right, that of ツ falls to the left.
    enum way { right, down, upright, downleft };
    const struct {
        const char* name;
        uint16_t code;
        size_t stroke;
        way w;
    } cases[] = {
        {"あ", twobyte(0xA4, 0xA2), 0, right},    {"あ", twobyte(0xA4, 0xA2), 1, down},
        {"か", twobyte(0xA4, 0xAB), 1, downleft}, {"か", twobyte(0xA4, 0xAB), 2, down},
        {"き", twobyte(0xA4, 0xAD), 1, right},    {"き", twobyte(0xA4, 0xAD), 2, down},
        {"セ", twobyte(0xA5, 0xBB), 0, right},    {"セ", twobyte(0xA5, 0xBB), 1, down},
        {"キ", twobyte(0xA5, 0xAD), 0, right},    {"キ", twobyte(0xA5, 0xAD), 2, down},
        {"シ", twobyte(0xA5, 0xB7), 2, upright},  {"ツ", twobyte(0xA5, 0xC4), 2, downleft},
        {"ン", twobyte(0xA5, 0xF3), 1, upright},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<fontpoint>> strokes;
        builtinfont().walkglyph(builtinfont().findglyph(c.code),
                                [&](fontpoint a, fontpoint b, int32_t k) {
                                    if (k == 0) strokes.push_back({a});
                                    strokes.back().push_back(b);
                                });
        ASSERT_LT(c.stroke, strokes.size()) << c.name;
        fontpoint a = strokes[c.stroke].front(), b = strokes[c.stroke].back();
        int32_t dx = b.x - a.x, dy = b.y - a.y;
        bool ok = c.w == right     ? dx > 0 && std::abs(dy) < dx
                  : c.w == down    ? dy > 0 && std::abs(dx) < dy
                  : c.w == upright ? dx > 0 && dy < 0
                                   : dx < 0 && dy > 0;
        EXPECT_TRUE(ok) << c.name << " stroke " << c.stroke << ": (" << a.x << "," << a.y
                        << ") to (" << b.x << "," << b.y << ")";
    }
}
