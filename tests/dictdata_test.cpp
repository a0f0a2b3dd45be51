// Invariants of the generated dictionary tables (ime/dictdata.h): order, end
// entries, permutations, well-formed code cells and GBK text, plus a few rows
// the input method relies on.
#include "ime/dictdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font/fontdataext.h"

namespace {

// The code cell of a string of 1 to 7 lowercase letters: first letter lowest byte.
uint64_t codecell(const std::string& letters) {
    uint64_t v = 0;
    // Byte i lands at bit 8 * i, so "khk" (6B 68 6B) becomes 0x6B686B. An empty string gives 0,
    // the value that the end entries of the code tables hold.
    for (size_t i = 0; i < letters.size(); i++) v |= uint64_t(uint8_t(letters[i])) << (8 * i);
    return v;
}

// The letters of a code cell, up to the first zero byte.
std::string codeletters(uint64_t cell) {
    std::string s;
    // The lowest byte leaves first, so the letters come out in reading order; a zero cell gives an
    // empty string.
    for (; cell != 0; cell >>= 8) s += char(cell & 0xFF);
    return s;
}

// True when the cell is 1 to 7 lowercase letters from byte 0 on, then zeros.
bool wellformedcode(uint64_t cell) {
    int n = 0;
    while (n < 8 && ((cell >> (8 * n)) & 0xFF) != 0) n++;
    // A count of 0 refuses the zero cell of an end entry. A count of 8 means that no zero byte
    // closes the code.
    if (n < 1 || n > 7) return false;
    for (int i = 0; i < 8; i++) {
        uint8_t b = (cell >> (8 * i)) & 0xFF;
        // The first n bytes must be letters and the rest zero, so a cell with a gap such as 'a',
        // 0, 'b' fails here.
        if (i < n ? (b < 'a' || b > 'z') : b != 0) return false;
    }
    return true;
}

// True for the two bytes of one of the 6763 GB2312 hanzi (B0A1..F7FE without D7FA..D7FE).
bool gb2312hanzi(uint8_t lead, uint8_t trail) {
    if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return false;
    // 72 lead bytes times 94 trail bytes make 6768 pairs; leaving out the five from D7FA on gives
    // 6763.
    return !(lead == 0xD7 && trail >= 0xFA);
}

// True for a further hanzi of the stroke font (beyond GB2312).
bool furtherhanzi(uint8_t lead, uint8_t trail) {
    const uint16_t* end = extglyphcodes + extglyphcount;
    // the codes hold the lead byte low, and rise in GBK order
    auto gbkorder = [](uint16_t c) { return (c & 0xFF) << 8 | c >> 8; };
    return std::binary_search(extglyphcodes, end, uint16_t(lead | trail << 8),
                              [&](uint16_t a, uint16_t b) { return gbkorder(a) < gbkorder(b); });
}

// n values that all lie in 0 .. n - 1 without a repeat must cover the whole range, so no final
// pass over seen is needed. The range tests come first because the value then indexes seen.
bool ispermutation(const int32_t* table, int32_t n) {
    std::vector<bool> seen(n, false);
    for (int32_t i = 0; i < n; i++) {
        if (table[i] < 0 || table[i] >= n || seen[table[i]]) return false;
        seen[table[i]] = true;
    }
    return true;
}

const uint8_t zhonglead = 0xD6, zhongtrail = 0xD0;  // 中

}  // namespace

TEST(dictdata, chartablesendwithzeroentry) {
    const int32_t n = dictcharcount;
    ASSERT_GT(n, 0);
    EXPECT_EQ(charlist[n][0], 0);
    EXPECT_EQ(charlist[n][1], 0);
    EXPECT_EQ(pinyincodes[n], 0u);
    EXPECT_EQ(pinyinchar[n], 0);
    EXPECT_EQ(wubicodes[n], 0u);
    EXPECT_EQ(wubichar[n], 0);
}

TEST(dictdata, charlistholdseveryhanziwithdistinctreadings) {
    std::set<int> chars, further;
    std::set<std::pair<int, uint64_t>> readings;
    for (int32_t j = 0; j < dictcharcount; j++) {
        const uint8_t* c = charlist[pinyinchar[j]];
        if (furtherhanzi(c[0], c[1])) {
            further.insert(c[0] << 8 | c[1]);
        } else {
            ASSERT_TRUE(gb2312hanzi(c[0], c[1])) << "pinyin entry " << j;
            chars.insert(c[0] << 8 | c[1]);
        }
        EXPECT_TRUE(readings.insert({c[0] << 8 | c[1], pinyincodes[j]}).second)
            << "reading repeated at pinyin entry " << j;
    }
    EXPECT_EQ(chars.size(), 6763u);
    // Nearly all the font's further hanzi (the data lacks a reading or a
    // Wubi code for a few).
    EXPECT_GT(further.size(), size_t(extglyphcount) * 9 / 10);
}

TEST(dictdata, furtherhanzicomeaftereverygb2312hanziofthesyllable) {
    for (int32_t j = 1; j < dictcharcount; j++) {
        if (pinyincodes[j - 1] != pinyincodes[j]) continue;
        const uint8_t* a = charlist[pinyinchar[j - 1]];
        const uint8_t* b = charlist[pinyinchar[j]];
        ASSERT_FALSE(furtherhanzi(a[0], a[1]) && gb2312hanzi(b[0], b[1]))
            << "pinyin entry " << j << " of " << codeletters(pinyincodes[j]);
    }
}

TEST(dictdata, codetablesaresortedpermutationsofcharlist) {
    struct codetable {
        const char* name;
        const uint64_t* codes;
        const int32_t* chars;
    };
    for (const codetable& t :
         {codetable{"pinyin", pinyincodes, pinyinchar}, codetable{"wubi", wubicodes, wubichar}}) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(ispermutation(t.chars, dictcharcount));
        for (int32_t j = 0; j < dictcharcount; j++) {
            ASSERT_TRUE(wellformedcode(t.codes[j])) << "entry " << j;
            if (j == 0) continue;
            // Cells compare as integers, in which the last letter weighs most: "ba" (0x6162) sorts
            // before "ab" (0x6261). A search in these tables has to use the same order, not the
            // alphabetical one.
            ASSERT_LE(t.codes[j - 1], t.codes[j]) << "entry " << j;
            // equal codes keep charlist order
            if (t.codes[j - 1] == t.codes[j]) {
                ASSERT_LT(t.chars[j - 1], t.chars[j]) << "entry " << j;
            }
        }
    }
}

TEST(dictdata, charlistisinsyllableorderwithonewubicodepercharacter) {
    // Inverts pinyinchar to get the syllable of each charlist row. Every row is filled because
    // pinyinchar is a permutation. The strings then compare alphabetically, unlike the cells.
    std::vector<std::string> syllable(dictcharcount);
    for (int32_t j = 0; j < dictcharcount; j++)
        syllable[pinyinchar[j]] = codeletters(pinyincodes[j]);
    for (int32_t i = 1; i < dictcharcount; i++)
        ASSERT_LE(syllable[i - 1], syllable[i]) << "charlist " << i;

    std::vector<uint64_t> wubiof(dictcharcount);
    for (int32_t j = 0; j < dictcharcount; j++) wubiof[wubichar[j]] = wubicodes[j];
    std::vector<uint64_t> codeofchar(0x10000, 0);
    for (int32_t i = 0; i < dictcharcount; i++) {
        uint64_t& code = codeofchar[charlist[i][0] << 8 | charlist[i][1]];
        // Zero marks a character not met yet, which works because a well-formed code is never
        // zero. The first row of a character stores its code and later rows must equal it.
        if (code == 0) code = wubiof[i];
        ASSERT_EQ(code, wubiof[i])
            << "charlist " << i << ": readings of one character, different Wubi codes";
    }
}

TEST(dictdata, wordtablesarewellformed) {
    const int32_t n = dictwordcount;
    ASSERT_GT(n, 0);
    EXPECT_EQ(wordstarts[0], 0);
    uint32_t lastprefix = 0;
    for (int32_t w = 0; w < n; w++) {
        int32_t length = wordstarts[w + 1] - wordstarts[w];
        ASSERT_TRUE(length >= 2 && length <= 18 && length % 2 == 0)
            << "word " << w << " has " << length << " bytes";
        const uint8_t* t = wordtext + wordstarts[w];
        if (length == 2 && furtherhanzi(t[0], t[1])) {
            // after the GB2312 entries of its first three letters
            ASSERT_TRUE(
                w + 1 == n ||
                !gb2312hanzi(wordtext[wordstarts[w + 1]], wordtext[wordstarts[w + 1] + 1]) ||
                (wordcodes[w] & 0xFFFFFF) != (wordcodes[w + 1] & 0xFFFFFF))
                << "word " << w;
        } else {
            for (int32_t b = wordstarts[w]; b < wordstarts[w + 1]; b += 2)
                ASSERT_TRUE(gb2312hanzi(wordtext[b], wordtext[b + 1]))
                    << "word " << w << " byte " << b;
        }
        ASSERT_TRUE(wellformedcode(wordcodes[w])) << "word " << w;
        // first three letters read as a string, zero bytes (shorter codes) first
        uint32_t prefix = uint32_t(wordcodes[w] & 0xFF) << 16 |
                          uint32_t((wordcodes[w] >> 8) & 0xFF) << 8 |
                          uint32_t((wordcodes[w] >> 16) & 0xFF);
        ASSERT_LE(lastprefix, prefix) << "word " << w << " code " << codeletters(wordcodes[w]);
        lastprefix = prefix;
    }
}

TEST(dictdata, zhonghascodekhkandcomesfirstinitssyllable) {
    const uint64_t zhong = codecell("zhong"), khk = codecell("khk");
    auto iszhong = [](int32_t i) {
        return charlist[i][0] == zhonglead && charlist[i][1] == zhongtrail;
    };

    int32_t first = 0;
    while (first < dictcharcount && pinyincodes[first] != zhong) first++;
    ASSERT_LT(first, dictcharcount) << "no syllable zhong";
    // Rows of equal code keep charlist order, so the first match is also the syllable's first
    // character in charlist.
    EXPECT_TRUE(iszhong(pinyinchar[first]));

    bool wubifound = false;
    for (int32_t j = 0; j < dictcharcount; j++) {
        if (!iszhong(wubichar[j])) continue;
        EXPECT_EQ(codeletters(wubicodes[j]), "khk");
        wubifound = true;
    }
    // Without this flag the loop would pass even if no row held the character.
    EXPECT_TRUE(wubifound);

    bool wordfound = false;
    for (int32_t w = 0; w < dictwordcount; w++) {
        const uint8_t* t = wordtext + wordstarts[w];
        // The length test keeps out longer words that merely begin with the character.
        if (wordcodes[w] == khk && wordstarts[w + 1] - wordstarts[w] == 2 && t[0] == zhonglead &&
            t[1] == zhongtrail)
            wordfound = true;
    }
    EXPECT_TRUE(wordfound) << "no word entry khk 中";
}
