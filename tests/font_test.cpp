#include "font/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fonttesting.h"
#include "linearlookup.h"

namespace {

struct segment {
    fontpoint a, b;
    int32_t k;
    bool operator==(const segment& o) const {
        return a.x == o.a.x && a.y == o.a.y && b.x == o.b.x && b.y == o.b.y && k == o.k;
    }
};

std::ostream& operator<<(std::ostream& os, const segment& s) {
    return os << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ")#" << s.k;
}

std::vector<segment> decode(const currentfont& font, int32_t glyph, int32_t* end = nullptr) {
    std::vector<segment> out;
    int32_t e = font.walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
        out.push_back({a, b, k});
    });
    if (end) *end = e;
    return out;
}

// One entry of a font under construction.
void put(std::vector<uint8_t>& s, int x, int y, bool strokeend, bool glyphend) {
    s.push_back(uint8_t(x << 1 | strokeend));
    s.push_back(uint8_t(y << 1 | glyphend));
}

// Every code from 0 to 0xFFFF gives the same answer both ways.
void expectindexmatcheslinear(const currentfont& font) {
    for (uint32_t c = 0; c <= 0xFFFF; c++) {
        int32_t linear = findglyphlinear(font, uint16_t(c));
        ASSERT_EQ(font.findglyph(uint16_t(c)), linear) << std::hex << c;
    }
}

struct fontfixture : ::testing::Test {
    const currentfont& font = fixturefont();
};

}  // namespace

TEST(charcode, readsOneOrTwoBytesLeadByteLow) {
    EXPECT_EQ(charcode("A"), 0x0041);
    EXPECT_EQ(charcode("AB"), 0x0041);
    EXPECT_EQ(charcode("\xD2\xBB"), 0xBBD2);   // 一
    EXPECT_EQ(charcode("\xCA\xAE!"), 0xAECA);  // 十
    EXPECT_EQ(charcode("\x80"), 0x0080);       // lead byte, then the terminating zero
    EXPECT_EQ(charcode(""), 0x0000);
    EXPECT_EQ(charcode(nullptr), 0x0000);
}

TEST_F(fontfixture, findsTheFirstGlyphOfEachCode) {
    const std::tuple<uint16_t, int32_t> cases[] = {
        {0x0020, 0},       {0x0021, 1},       {0x0041, 12},  // the second A is hidden
        {0xBBD2, 22},      {0xAECA, 24},      {0xDABF, 28},      {0xD0D6, 34},
        {0xA0A3, 59},      {0x0080, noglyph}, {0x4241, noglyph},  // A and B as one code
        {0x1234, noglyph},  // its glyph would start past the stream
    };
    for (auto [code, want] : cases) {
        EXPECT_EQ(font.findglyph(code), want) << std::hex << code;
        EXPECT_EQ(findglyphlinear(font, code), want) << std::hex << code;
    }
}

TEST_F(fontfixture, indexAgreesWithTheLinearWalkForEveryCode) {
    expectindexmatcheslinear(font);
    // Fonts whose tables disagree: a stream without a final glyph end, more
    // codes than glyphs, duplicates, codes but no stream.
    std::vector<uint8_t> s;
    put(s, 1, 1, true, true);
    put(s, 2, 2, false, false);
    put(s, 3, 3, true, false);  // the stream ends inside this glyph
    const uint16_t codes[] = {0x0041, 0x0042, 0x0041, 0x0043, 0xFFFF, 0x0000};
    const currentfont cut(codes, 6, s.data(), int32_t(s.size() / 2));
    expectindexmatcheslinear(cut);
    EXPECT_EQ(cut.findglyph(0x0042), 1);
    EXPECT_EQ(cut.findglyph(0x0043), noglyph);
    const currentfont nostream(codes, 6, s.data(), 0);
    expectindexmatcheslinear(nostream);
    EXPECT_EQ(nostream.findglyph(0x0041), noglyph);
    const currentfont nulls(codes, 1, nullptr, 5);
    expectindexmatcheslinear(nulls);
}

TEST(builtinfont, indexAgreesWithTheLinearWalkForEveryCode) {
    ASSERT_GT(builtinfont().glyphcount, 0);
    EXPECT_TRUE(builtinfont().builtin());
    expectindexmatcheslinear(builtinfont());
}

TEST(fontobject, firstLookupsFromTwoThreadsAgree) {
    // Two fonts over the same tables: the first over a fresh object builds
    // its index while the other thread looks up too.
    const currentfont& f = builtinfont();
    std::vector<int32_t> want(65536);
    for (uint32_t c = 0; c <= 0xFFFF; c++) want[c] = findglyphlinear(f, uint16_t(c));
    const currentfont fresh(f.codes, f.glyphcount, f.stream, f.streamlength);
    EXPECT_TRUE(fresh.builtin());
    std::vector<int32_t> got[2];
    auto run = [&](int t) {
        got[t].resize(65536);
        for (uint32_t c = 0; c <= 0xFFFF; c++) got[t][c] = fresh.findglyph(uint16_t(c));
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(got[0], want);
    EXPECT_EQ(got[1], want);
}

TEST(fontobject, eachFontAnswersFromItsOwnTables) {
    // Lookups in one font leave another's answers alone, in any order.
    const currentfont& fixture = fixturefont();
    const currentfont& builtin = builtinfont();
    EXPECT_EQ(fixture.findglyph(0x0041), 12);
    EXPECT_EQ(builtin.findglyph(0x0041), findglyphlinear(builtin, 0x0041));
    EXPECT_NE(builtin.findglyph(0x0041), 12);
    EXPECT_EQ(fixture.findglyph(0x0041), 12);
    EXPECT_FALSE(fixture.builtin());
}

TEST(nofont, lookupRaisesErrorToGetFont) {
    // No font at all, and a stream whose code table is missing.
    const currentfont empty;
    const uint8_t stream[] = {0x01, 0x01};
    const currentfont nocodes(nullptr, 1, stream, 1);
    for (const currentfont* f : {&empty, &nocodes}) {
        EXPECT_EQ(f->glyphcount, 0);
        using lookup = int32_t (*)(const currentfont&, uint16_t);
        for (lookup find :
             {lookup([](const currentfont&font, uint16_t c) { return font.findglyph(c); }),
              lookup(findglyphlinear)}) {
            try {
                find(*f, 0x0041);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "error to get font");
            }
        }
    }
    // The built-in font is untouched by them.
    EXPECT_NO_THROW(builtinfont().findglyph(0x0041));
}

TEST_F(fontfixture, decodingSkipsOnePointStrokes) {
    int32_t end = 0;
    EXPECT_EQ(decode(font, 0, &end), std::vector<segment>{});
    EXPECT_EQ(end, 1);
    std::vector<segment> a = {
        {{40, 107}, {61, 107}, 0},                            //
        {{8, 107}, {30, 22}, 0},   {{30, 22}, {52, 107}, 1},  //
        {{17, 74}, {43, 74}, 0},                              //
        {{1, 107}, {19, 107}, 0},
    };
    EXPECT_EQ(decode(font, font.findglyph(0x0041), &end), a);
    EXPECT_EQ(end, 22);
    std::vector<segment> bang = decode(font, 1, &end);
    ASSERT_EQ(bang.size(), 8u);
    EXPECT_EQ(bang[0], (segment{{30, 81}, {30, 20}, 0}));  // (30,19) is skipped
    EXPECT_EQ(bang[4], (segment{{30, 96}, {30, 109}, 0}));
    EXPECT_EQ(end, 12);
    // Positions outside the stream decode nothing and come back unchanged.
    EXPECT_EQ(decode(font, -1, &end).size(), 0u);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(decode(font, 62, &end).size(), 0u);
    EXPECT_EQ(end, 62);
}

TEST(decoding, cutsAStrokeAfter100000Segments) {
    // A stroke of `points` points at (1,1), then (100,1), then (100,100) with
    // the glyph end. The 100000th point joined ends the stroke; the next
    // point starts a new one.
    const segment across{{1, 1}, {100, 1}, 0}, down{{100, 1}, {100, 100}, 0};
    auto at = [](segment s, int32_t k) {
        s.k = k;
        return s;
    };
    const std::tuple<int32_t, std::vector<segment>> cases[] = {
        {99999, {at(across, 99998), at(down, 99999)}},  // exactly 100000 segments
        {100000, {at(across, 99999)}},  // (100,100) starts a stroke and ends the glyph
        {100001, {at(down, 0)}},        // the cut falls on the way to (100,1)
        {100002, {at(across, 0), at(down, 1)}},
    };
    for (const auto& [points, want] : cases) {
        std::vector<uint8_t> s;
        for (int32_t i = 0; i < points; i++) put(s, 1, 1, false, false);
        put(s, 100, 1, false, false);
        put(s, 100, 100, true, true);
        const uint16_t codes[] = {0x0041};
        const currentfont font(codes, 1, s.data(), int32_t(s.size() / 2));
        std::vector<segment> segs;
        int32_t end = font.walkglyph(0, [&](fontpoint a, fontpoint b, int32_t k) {
            if (a.x != b.x || a.y != b.y) segs.push_back({a, b, k});
        });
        EXPECT_EQ(end, points + 2);
        EXPECT_EQ(segs, want) << points;
    }
}
