// The matcher: whole GBK characters only, with and without case, over a
// text in one piece and in many.
#include "editor/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/gbk.h"

namespace {

std::string g(const char* utf8) {
    return utf8togbk(utf8, badbytes::drop);
}

// A text cut into pieces at the given positions (a buffer with a gap, or
// one made of pieces, hands its bytes over like this).
struct piecedtext final : textreader {
    std::string bytes;
    std::vector<size_t> cuts;  // rising
    int64_t size() const override { return int64_t(bytes.size()); }
    void pieces(int64_t, int64_t, const piecefn& take) const override {
        size_t from = 0;
        for (size_t c : cuts) {
            if (c <= from || c >= bytes.size()) continue;
            if (!take(int64_t(from), bytes.data() + from, c - from)) return;
            from = c;
        }
        take(int64_t(from), bytes.data() + from, bytes.size() - from);
    }
};

// The matches by brute force: at each character start where the bytes
// agree and a character ends after them.
std::vector<int64_t> reference(const std::string& t, const searchpattern& p) {
    std::vector<int64_t> starts, out;
    if (p.bytes.empty()) return out;
    std::vector<bool> boundary(t.size() + 8, false);
    for (size_t j = 0; j < t.size();) {
        starts.push_back(int64_t(j));
        boundary[j] = true;
        j += size_t(gbkcharbytes(t.data() + j, t.size() - j));
    }
    boundary[t.size()] = true;
    int64_t next = 0;
    for (int64_t s : starts) {
        if (s < next || s + p.size() > int64_t(t.size()) || !boundary[size_t(s + p.size())])
            continue;
        bool same = true;
        for (size_t k = 0; k < p.bytes.size() && same; k++) {
            char a = t[size_t(s) + k], b = p.bytes[k];
            if (p.folds[k]) a = char(tolower(a)), b = char(tolower(b));
            same = a == b;
        }
        if (same) {
            out.push_back(s);
            next = s + p.size();
        }
    }
    return out;
}

struct findcase {
    const char* name;
    std::string text;
    std::string pattern;
    bool fold;
    std::vector<int64_t> matches;
};

std::vector<findcase> cases() {
    std::string zhong = g("中文"), a = g("丄");  // 丄 is 0x81 'A'
    return {
        {"plain", "abc abc", "abc", false, {0, 4}},
        {"case kept", "Abc abc", "abc", false, {4}},
        {"case folded", "Abc aBC", "abc", true, {0, 4}},
        // A trail byte that reads as 'A' or '@' is not the letter.
        {"trail A is no letter", a + "A", "A", false, {2}},
        {"trail A folded is no letter", a + "a" + a, "a", true, {2}},
        {"trail @", g("丂") + "@", "@", false, {2}},
        {"trail [ and backslash", g("昜昞") + "[\\", "[", false, {4}},
        // The trail byte of one character and the lead of the next spell 形.
        {"across two characters", zhong, g("形"), false, {}},
        {"across two characters, folded", zhong + g("形"), g("形"), true, {4}},
        {"hanzi", g("我们的我们"), g("我们"), false, {0, 6}},
        {"mixed with a letter trail", g("丄丄丄"), a + a, false, {0}},
        {"no overlap", "aaaa", "aa", false, {0, 2}},
        // A four-byte character is whole: neither half matches.
        {"four-byte halves", "\x81\x30\x81\x30", "\x81\x30", false, {}},
        {"four-byte whole", "x\x81\x30\x81\x30", "\x81\x30\x81\x30", false, {1}},
        {"digits after a four-byte one",
         "\x81\x30\x81\x30"
         "0",
         "0",
         false,
         {4}},
        {"folded letters only in the pattern's one-byte characters",
         a + "A",
         g("丄") + "a",
         true,
         {0}},
        {"across a line break", "ab\r\nab", "ab", false, {0, 4}},
        {"empty pattern", "abc", "", false, {}},
        {"longer than the text", "ab", "abc", false, {}},
    };
}

}  // namespace

TEST(search, matchesWholeCharactersOnly) {
    for (const findcase& c : cases()) {
        searchpattern p(c.pattern, c.fold);
        flattext t(c.text);
        EXPECT_EQ(findall(t, p), c.matches) << c.name;
        EXPECT_EQ(reference(c.text, p), c.matches) << c.name << " (reference)";
    }
}

TEST(search, piecesGiveTheSameMatchesWhereverTheyAreCut) {
    for (const findcase& c : cases()) {
        searchpattern p(c.pattern, c.fold);
        for (size_t cut = 0; cut <= c.text.size(); cut++) {
            piecedtext t;
            t.bytes = c.text;
            t.cuts = {cut, cut + 1, cut + 3};
            EXPECT_EQ(findall(t, p), c.matches) << c.name << " cut at " << cut;
        }
    }
}

TEST(search, nextAndPreviousAgreeWithTheWholeList) {
    std::string text;
    for (int i = 0; i < 300; i++) text += i % 7 ? g("中文丄A形") : "\r\n" + g("形");
    searchpattern p(g("形"), false);
    flattext t(text);
    std::vector<int64_t> all = findall(t, p);
    ASSERT_EQ(all, reference(text, p));
    ASSERT_EQ(all.size(), 300u);
    for (size_t i = 0; i < all.size(); i++) {
        int64_t from = i == 0 ? 0 : all[i - 1] + 1;
        EXPECT_EQ(findnext(t, p, from, t.size()), all[i]);
        EXPECT_EQ(findprevious(t, p, all[i] + 1), all[i]);
        EXPECT_EQ(findprevious(t, p, all[i]), i == 0 ? -1 : all[i - 1]);
    }
    EXPECT_EQ(findnext(t, p, all.back() + 1, t.size()), -1);
    EXPECT_EQ(findprevious(t, p, t.size()), all.back());
    EXPECT_EQ(findprevious(t, p, 0), -1);
}

// Long texts: the backward search works in blocks from the end, and a
// text without a single line break still finds its characters' starts.
TEST(search, longTextsWithAndWithoutLineBreaks) {
    for (bool breaks : {true, false}) {
        std::string text;
        while (text.size() < 3000000) text += breaks ? g("丄丄乑形中文\r\n") : g("丄丄乑形中文");
        std::string tail = g("目标") + "Zz";
        text += tail;
        flattext t(text);
        searchpattern p(tail, true);
        EXPECT_EQ(findprevious(t, p, t.size()), int64_t(text.size() - tail.size())) << breaks;
        EXPECT_EQ(findnext(t, p, 0, t.size()), int64_t(text.size() - tail.size())) << breaks;
        // 乑 is 0x81 'Z': "Z" only at the tail.
        searchpattern z("Z", false);
        EXPECT_EQ(findprevious(t, z, t.size()), int64_t(text.size() - 2)) << breaks;
        EXPECT_EQ(findall(t, z).size(), 1u) << breaks;
    }
}

TEST(search, searchableFieldsAreWholeCharactersWithoutLineBreaks) {
    EXPECT_TRUE(searchable(g("中文") + "abc"));
    EXPECT_TRUE(searchable("\x81\x30\x81\x30"));
    EXPECT_TRUE(searchable(""));
    EXPECT_FALSE(searchable("ab\r\n"));
    EXPECT_FALSE(searchable("a\n"));
    EXPECT_FALSE(searchable("\xD6"));      // a lead byte at the end
    EXPECT_FALSE(searchable("\xD6\x0A"));  // no trail byte
}
