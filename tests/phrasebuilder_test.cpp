// How the phrase builder reads letters as syllables: a whole syllable where
// the rest still reads, initials where none does, v for u after l and n.
#include "ime/phrasebuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ime/phrasedata.h"
#include "ime/pinyinengine.h"

namespace {

// The builder's sentence read as syllables joined by ', or "" for none.
std::string reading(const std::string& letters) {
    std::string typed = pinyinengine::ureadings(letters.data(), int32_t(letters.size()));
    std::vector<const phrasetable*> tables{&builtinphrases()};
    std::vector<phrasecandidate> c =
        phrasecandidates(typed.data(), int32_t(typed.size()), tables, 1);
    if (c.empty() || c[0].consumed != int32_t(typed.size())) return "";
    std::string s;
    for (uint16_t y : c[0].syllables) s += (s.empty() ? "" : "'") + std::string(phrasesyllables[y]);
    return s;
}

// Whether the syllables match the pattern: each part a whole syllable, or
// with a trailing * the letters a syllable begins with.
bool matches(const std::string& syllables, const std::string& pattern) {
    size_t a = 0, b = 0;
    while (true) {
        size_t ea = syllables.find('\'', a), eb = pattern.find('\'', b);
        std::string y = syllables.substr(a, ea - a), p = pattern.substr(b, eb - b);
        bool begins = !p.empty() && p.back() == '*';
        if (begins) p.pop_back();
        if (begins ? y.compare(0, p.size(), p) != 0 : y != p) return false;
        if ((ea == std::string::npos) != (eb == std::string::npos)) return false;
        if (ea == std::string::npos) return true;
        a = ea + 1;
        b = eb + 1;
    }
}

}  // namespace

TEST(phrasebuilder, aWholeSyllableWhereTheRestStillReads) {
    struct {
        const char* letters;
        const char* syllables;
    } cases[] = {
        // A longer whole syllable beats a shorter one and an initial.
        {"hanghao", "hang'hao"},
        {"ganghao", "gang'hao"},
        {"danghao", "dang'hao"},
        {"xiangzhe", "xiang'zhe"},
        {"hangh", "hang'h*"},
        {"xiangz", "xiang'z*"},
        // Both readings whole: the words decide.
        {"xianzai", "xian'zai"},
        {"xi'an", "xi'an"},
        {"xi'anren", "xi'an'ren"},
        {"fangan", "fang'an"},
        {"zhongguoren", "zhong'guo'ren"},
        // The apostrophe keeps the shorter syllable and the initial.
        {"han'ghao", "han'g*'hao"},
        {"xian'g", "xian'g*"},
        // Initials where no syllable reads, the one being typed at the end.
        {"bjdx", "b*'j*'d*'x*"},
        {"zgr", "z*'g*'r*"},
        {"nihaosj", "ni'hao's*'j*"},
        {"nihaoshij", "ni'hao'shi'j*"},
        // v for u after l and n.
        {"hulve", "hu'lue"},
        {"nve", "nue"},
        {"lvse", "lv'se"},
        {"nvren", "nv'ren"},
        {"lvanzi", "luan'zi"},
    };
    for (const auto& c : cases) {
        std::string got = reading(c.letters);
        EXPECT_TRUE(matches(got, c.syllables)) << c.letters << " read " << got;
    }
}
