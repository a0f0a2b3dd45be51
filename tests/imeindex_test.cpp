// The indexed lookups of the input method against plain scans of every
// entry, on the same inputs: same candidates, same state afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>

#include "ime/dictdata.h"
#include "ime/inputengine.h"
#include "ime/wordindex.h"

namespace {

// Unpacks a code that holds one letter per byte, the first in the lowest byte: 0x636261 gives
// "abc". It stops at the first zero byte, or after eight letters when the code is full.
std::string lettersof(uint64_t code) {
    std::string s;
    for (int i = 0; i < 8 && ((code >> (8 * i)) & 0xFF) != 0; i++)
        s += char((code >> (8 * i)) & 0xFF);
    return s;
}

// Two input engines outside any program.
struct twoinputs : ::testing::Test {
    // One store serves both engines, so learning can't make them differ. It is declared before
    // them and so outlives them, as the store function hands out a reference to it.
    phraselearning learnt{""};
    std::function<phraselearning&()> store = [this]() -> phraselearning& { return learnt; };
    inputengine indexed{store, nullptr};
    inputengine scanned{store, nullptr};

    void compose(const std::string& letters) {
        for (inputengine* p : {&indexed, &scanned}) {
            p->clear();
            strcpy(p->composition, letters.c_str());
            p->wordposition = 0;
        }
    }
    // Compares the two positions as well as the slots: a difference in them might leave this page
    // alike and only show in a later one.
    void same(const std::string& what) {
        for (int32_t d = 0; d < candidateslots; d++)
            EXPECT_EQ(indexed.slots[d], scanned.slots[d]) << what << " digit " << d;
        EXPECT_EQ(indexed.wordposition, scanned.wordposition) << what;
        EXPECT_EQ(indexed.ringindex, scanned.ringindex) << what;
    }
};

}  // namespace

TEST_F(twoinputs, wordSuggestionsMatchTheScanPageByPage) {
    // Every syllable and every first letter, three pages each, and one more
    // word page after each (it goes on from wordposition).
    std::set<std::string> compositions;
    for (int32_t j = 0; j < dictcharcount; j++) {
        std::string s = lettersof(pinyincodes[j]);
        compositions.insert(s);
        compositions.insert(s.substr(0, 1));
    }
    // Spells no syllable, so a lookup without a match is compared too.
    compositions.insert("zzz");
    for (const std::string& c : compositions) {
        compose(c);
        for (int page = 0; page < 3; page++) {
            // Both engines run the same pinyinpage, so a difference found below comes from
            // wordpage against wordpagescan.
            indexed.pinyinpage();
            scanned.pinyinpage();
            indexed.wordpage();
            scanned.wordpagescan();
            same(c + " page " + std::to_string(page));
        }
        // No pinyinpage comes before this one, so the search goes on with the characters of the
        // third page.
        indexed.wordpage();
        scanned.wordpagescan();
        same(c + " more words");
    }
}

TEST_F(twoinputs, wordSuggestionsMatchTheScanForAnySlotsAndPositions) {
    // Slots with repeated, empty and stale characters, any start and ring.
    std::mt19937 random(7);
    compose("a");
    for (int round = 0; round < 300; round++) {
        uint16_t chars[pagecandidates];
        for (uint16_t& ch : chars) {
            int32_t ci = int32_t(random() % uint32_t(dictcharcount));
            // Packs the character with its first byte in the low half: D6 D0 becomes 0xD0D6. About
            // one slot in five is left at 0, an empty one.
            ch = random() % 5 == 0 ? 0 : uint16_t(charlist[ci][0] | (charlist[ci][1] << 8));
        }
        if (round % 7 == 0) chars[3] = chars[1];
        // Every tenth round starts just past the last entry, where no words are left to find; the
        // others start on a real entry.
        int32_t from =
            round % 10 == 0 ? dictwordcount : int32_t(random() % uint32_t(dictwordcount));
        int32_t ring = int32_t(random() % pagecandidates);
        for (inputengine* p : {&indexed, &scanned}) {
            std::copy(chars, chars + pagecandidates, p->candidatechars);
            p->wordposition = from;
            p->ringindex = ring;
            // Empties the word slots first, so that words of the round before can't pass for
            // results of this one.
            for (int32_t d = pagecandidates; d < candidateslots; d++) p->slots[d].clear();
        }
        indexed.wordpage();
        scanned.wordpagescan();
        same("round " + std::to_string(round));
    }
}

TEST_F(twoinputs, wubiLookupMatchesTheScan) {
    std::set<std::string> compositions;
    for (char a = 'a'; a <= 'z'; a++) {
        compositions.insert(std::string(1, a));
        // With the 26 single letters this makes 702 compositions. The braces build a two-letter
        // string; parentheses would take the first letter as a repeat count.
        for (char b = 'a'; b <= 'z'; b++) compositions.insert(std::string{a, b});
    }
    for (int32_t w = 0; w < dictwordcount; w += 37) {
        std::string s = lettersof(wordcodes[w]);
        if (s.size() >= 3) compositions.insert(s.substr(0, 3));
        compositions.insert(s);
        // One letter more than the code of a real word, for every 185th word (37 times 5).
        if (w % 5 == 0) compositions.insert(s + "a");
    }
    for (const char* odd : {"zzzzz", "xxxxx", "zzpp", "qqqq", "yyyy", "aaaa"})
        compositions.insert(odd);
    for (const std::string& c : compositions) {
        compose(c);
        bool a = indexed.wubilookup();
        bool b = scanned.wubilookupscan();
        EXPECT_EQ(a, b) << c;
        same(c);
    }
}

TEST(wordindex, groupsByFirstCharacterAndFindsCodeRanges) {
    // Entries: 中 中国 啊 "ab" (not GB2312) 中心, codes a, aab, aab, b, bcd.
    const uint8_t text[] =
        "\xd6\xd0"
        "\xd6\xd0\xb9\xfa"
        "\xb0\xa1"
        "ab"
        "\xd6\xd0\xd0\xc4";
    // One offset more than there are entries: entry i runs from starts[i] up to starts[i + 1], so
    // entry 1 is bytes 2 to 5.
    const int32_t starts[] = {0, 2, 6, 8, 10, 14};
    // The reverse of lettersof: cell("ab") is 0x6261.
    auto cell = [](const char* s) {
        uint64_t k = 0;
        for (int i = 0; s[i]; i++) k |= uint64_t(uint8_t(s[i])) << (8 * i);
        return k;
    };
    const uint64_t codes[] = {cell("a"), cell("aab"), cell("aabz"), cell("b"), cell("bcd")};
    wordindex x(text, starts, codes, 5);
    const int32_t *b, *e;
    // The key is D6 D0 with its first byte low. The result is a half-open range of entry numbers
    // in rising order, the start position itself included: from 0 it gives 0, 1 and 4, from 2 only
    // 4.
    x.after(0xd0d6, 0, &b, &e);
    EXPECT_EQ(std::vector<int32_t>(b, e), (std::vector<int32_t>{0, 1, 4}));
    x.after(0xd0d6, 2, &b, &e);
    EXPECT_EQ(std::vector<int32_t>(b, e), (std::vector<int32_t>{4}));
    x.after(uint16_t('a' | ('b' << 8)), 0, &b, &e);
    EXPECT_EQ(b, e);
    x.after(0, 0, &b, &e);
    EXPECT_EQ(b, e);
    // Both bytes must lie in A1 to FE. These are the two corners of that square; in 0xfea0 the
    // first byte, A0, is just below it.
    EXPECT_EQ(wordindex::keyof(0xa1a1), 0);
    EXPECT_EQ(wordindex::keyof(0xfefe), wordindexkeys - 1);
    EXPECT_EQ(wordindex::keyof(0xfea0), -1);
    // Ranges: by the first three letters.
    EXPECT_TRUE(x.codesgrouped);
    // Each range is lo up to but not including hi. "aabz" still gives 1 to 3, though only entry 2
    // has that code, so a caller must compare letters after the third itself. A prefix with no
    // entry gives an empty range where it would sort: "ab" at 3, "c" at 5.
    struct row {
        const char* letters;
        int32_t lo, hi;
    } rows[] = {{"a", 0, 3}, {"aa", 1, 3}, {"aab", 1, 3}, {"aabz", 1, 3},
                {"b", 3, 5}, {"bc", 4, 5}, {"c", 5, 5},   {"ab", 3, 3}};
    for (const row& r : rows) {
        int32_t lo, hi;
        x.coderange(cell(r.letters), int32_t(strlen(r.letters)), &lo, &hi);
        EXPECT_EQ(lo, r.lo) << r.letters;
        EXPECT_EQ(hi, r.hi) << r.letters;
    }
    // Codes out of order: every lookup covers all the entries.
    const uint64_t unordered[] = {cell("b"), cell("a"), cell("c"), cell("d"), cell("e")};
    wordindex y(text, starts, unordered, 5);
    EXPECT_FALSE(y.codesgrouped);
    int32_t lo, hi;
    y.coderange(cell("a"), 1, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    // The built-in tables are grouped.
    EXPECT_TRUE(builtinwordindex().codesgrouped);
}
