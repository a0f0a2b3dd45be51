// The input method's engine alone, with no program, canvas or selectors:
// keys in, the composition and its candidates out.
#include "ime/inputengine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font/gbk.h"
#include "ime/phrasebuilder.h"
#include "ime/phraselearning.h"
#include "ime/pinyinmodel.h"

namespace {

// An engine over a learning store of its own (in memory), with the phrase
// builder alone or with the sentence model.
struct engine {
    phraselearning learnt{""};
    std::unique_ptr<pinyinmodel> model;
    inputengine e;

    explicit engine(bool withmodel = false)
        : model(withmodel ? new pinyinmodel(pinyinmodel::defaultmodule(), sentencedictfile)
                          : nullptr),
          e([this]() -> phraselearning& { return learnt; }, model.get()) {}

    // Keys as the input line forwards them: letters and apostrophes
    // composed, "." and "," page, "<" erases the last letter.
    void keys(const std::string& typed, bool wubi = false) {
        for (char c : typed) {
            if (c == '.') {
                e.nextpage();
            } else if (c == ',') {
                e.previouspage();
            } else if (c == '<') {
                e.erase();
                e.lookup(wubi);
            } else {
                e.append(c);
                e.lookup(wubi);
            }
        }
    }
    // The slots' texts in UTF-8, joined by "|", trailing empty slots left
    // out.
    std::string slots(int32_t from, int32_t to) const {
        std::string s;
        int32_t last = from - 1;
        for (int32_t d = from; d < to; d++)
            if (!e.slots[d].empty()) last = d;
        for (int32_t d = from; d <= last; d++)
            s += (d > from ? "|" : "") + gbktoutf8(e.slots[d], badbytes::drop);
        return s;
    }
    std::string firstphrase() const {
        const auto& c = e.phrases.candidates();
        return c.empty() ? "" : gbktoutf8(c[0].text, badbytes::drop);
    }
};

}  // namespace

TEST(inputengine, keysGiveTheCompositionAndItsSlots) {
    struct {
        bool wubi;
        const char* keys;
        const char* composition;
        const char* characters;  // slots 0 .. 5
        const char* words;       // slots 6 .. 9
    } cases[] = {
        {false, "zhong", "zhong", "中khk  |种tkhh |重tgjf |钟qkhh |仲wkhh |众wwwu ",
         "中|中草药|中共党员|中世纪"},
        {false, "zhong.", "zhong", "忠khnu |终xtuy |肿ekhh |冢peyu |衷ykhe |盅khlf ",
         "肿|肿大|肿胀|肿块"},
        {false, "zhong.,", "zhong", "中khk  |种tkhh |重tgjf |钟qkhh |仲wkhh |众wwwu ",
         "中|中草药|中共党员|中世纪"},
        {false, "zhongg<", "zhong", "中khk  |种tkhh |重tgjf |钟qkhh |仲wkhh |众wwwu ",
         "中|中草药|中共党员|中世纪"},
        {true, "khk", "khk", "中khk ", "跟踪khkh |路口khkk |踊跃khkh |跳跃khkh "},
        {true, "khkh", "khkh", "跟踪khkh |踊跃khkh |跳跃khkh ", ""},
        // Phrases keep no slots: their candidates are the phrase engine's.
        {false, "nihao", "nihao", "", ""},
        {false, "<", "", "", ""},
    };
    for (const auto& c : cases) {
        engine t;
        t.keys(c.keys, c.wubi);
        EXPECT_STREQ(t.e.composition, c.composition) << c.keys;
        EXPECT_EQ(t.slots(0, pagecandidates), c.characters) << c.keys;
        EXPECT_EQ(t.slots(pagecandidates, candidateslots), c.words) << c.keys;
    }
}

TEST(inputengine, pagesGoBackToExactlyWhatWasShown) {
    // "." up to the page past the last, which writes nothing; then "," goes
    // back through every page shown, a short last page included, and on
    // the first page shows the first page.
    for (const char* syllable : {"kou", "a", "zhong", "lve", "nve"}) {
        engine t;
        t.keys(syllable);
        std::vector<std::string> shown{t.slots(0, candidateslots)};
        for (int32_t i = 0; i < 100; i++) {
            t.keys(".");
            std::string now = t.slots(0, candidateslots);
            if (now == shown.back()) break;
            shown.push_back(now);
        }
        ASSERT_LT(shown.size(), 100u) << syllable;
        for (size_t i = shown.size(); i-- > 0;) {
            t.keys(",");
            EXPECT_EQ(t.slots(0, candidateslots), shown[i]) << syllable << " page " << i;
        }
        t.keys(",");
        EXPECT_EQ(t.slots(0, candidateslots), shown[0]) << syllable;
    }
}

TEST(inputengine, phraseCompositionsPicksAndLearning) {
    struct {
        const char* keys;
        bool phrasing;
        const char* first;
    } cases[] = {
        {"z", false, ""},
        {"zhon", false, ""},
        {"zhongg", true, "中国"},
        {"xian", false, ""},
        {"xi'an", true, "西安"},
        {"nihaoshijie", true, "你好世界"},
        {"wm", true, "我们"},
        {"hanghao", true, "行好"},
        {"hulve", true, "忽略"},
        {"jiong'''", true, "迥"},
        // An apostrophe alone reads as nothing.
        {"'", true, ""},
    };
    for (const auto& c : cases) {
        engine t;
        t.keys(c.keys);
        EXPECT_EQ(t.e.phrasing, c.phrasing) << c.keys;
        EXPECT_EQ(t.e.phrasecomposition(), c.phrasing) << c.keys;
        EXPECT_EQ(t.firstphrase(), c.first) << c.keys;
    }

    // A pick of the start keeps composing the rest; the store handed in
    // learns it, and it comes first next time.
    engine t;
    t.keys("zhongguoren");
    const std::vector<phrasecandidate>& list = t.e.phrases.candidates();
    int32_t china = -1;
    for (size_t i = 0; i < list.size() && china < 0; i++)
        if (gbktoutf8(list[i].text, badbytes::drop) == "中国") china = int32_t(i);
    ASSERT_GE(china, 0);
    EXPECT_TRUE(t.e.pickphrase(china));
    EXPECT_STREQ(t.e.composition, "ren");
    EXPECT_FALSE(t.e.phrasing);  // a syllable: its pages
    EXPECT_EQ(t.slots(0, 1).substr(0, 3), "人");
    ASSERT_EQ(t.learnt.entries().size(), 1u);
    EXPECT_EQ(gbktoutf8(t.learnt.entries()[0].text, badbytes::drop), "中国");
    // A pick of the whole ends the composition's use of it, and comes
    // first next time.
    t.e.clear();
    t.keys("shijian");
    int32_t k = -1;
    for (size_t i = 1; i < t.e.phrases.candidates().size(); i++)
        if (t.e.phrases.candidates()[i].consumed == 7) k = int32_t(i);
    ASSERT_GT(k, 0);
    std::string picked = t.e.phrases.candidates()[size_t(k)].text;
    EXPECT_FALSE(t.e.pickphrase(k));
    t.e.clear();
    t.keys("shijian");
    EXPECT_EQ(t.e.phrases.candidates()[0].text, picked);
    EXPECT_FALSE(t.e.pickphrase(-1));
    EXPECT_FALSE(t.e.pickphrase(100000));
    // Pages of phrases.
    t.e.clear();
    t.keys("shi'shi");
    ASSERT_GT(t.e.phrases.candidates().size(), size_t(phrasepageslots));
    t.keys(".");
    EXPECT_EQ(t.e.phrases.page(), 1);
    t.keys(",,");
    EXPECT_EQ(t.e.phrases.page(), 0);
}

TEST(inputengine, aMissingModelIsToldOnceAndTheBuilderStandsIn) {
    phraselearning learnt("");
    pinyinmodel model("/nonexistent/quillarc-sentence.so", sentencedictfile);
    inputengine e([&]() -> phraselearning& { return learnt; }, &model);
    for (char c : std::string("nihao")) {
        e.append(c);
        e.lookup(false);
    }
    EXPECT_NE(e.takemodelnotice(), "");
    EXPECT_EQ(e.takemodelnotice(), "");
    EXPECT_EQ(e.takelearningnotice(), "");
    EXPECT_EQ(gbktoutf8(e.phrases.candidates().at(0).text, badbytes::drop), "你好");
}

// Nothing typed is lost: however long the composition, the first candidate
// covers it whole (a sentence) or picking the first candidate again and
// again covers every letter, the rest going as typed where no candidate is
// left. Both with the builder and with the model.
TEST(inputengine, picksCoverEveryLetterUpToTheLongestComposition) {
    std::string clause = "womenyiqiquchifanranhouqukandianyingzaihuijia";
    std::string longest = (clause + clause + clause).substr(0, size_t(phraseletters));
    struct {
        std::string letters;
        bool sentence;  // the first candidate covers every letter
    } cases[] = {
        {longest, true},
        {"xi'anshiyigeyouzhongyaolishiyiyidechengshi'''xi'anshiyigeyouzhongyaolishiyiyidecheng",
         true},
        {"hulvelvenvelvanhulvelvenvelvanhulvelvenvelvanhulvelvenvelvanhulvelvenvelvanhulve", true},
        {"zhrmghgwmdzgrmdjhbjdxqhdxsjzxyyzgkxyjhwqsbdxzhrmghgwmdzgrmdjhbjdxqhdxsjz", false},
        {std::string(size_t(phraseletters), 'q'), false},
    };
    for (bool withmodel : {false, true}) {
        engine t(withmodel);
        if (withmodel && !t.model->ready()) {
            std::printf("sentence model left out: %s\n", t.model->failure().c_str());
            continue;
        }
        const char* path = withmodel ? " (model)" : " (builder)";
        for (const auto& c : cases) {
            t.e.clear();
            t.keys(c.letters);
            ASSERT_EQ(t.e.composition, c.letters) << path;
            int32_t n = int32_t(c.letters.size());
            const auto& list = t.e.phrases.candidates();
            if (c.sentence) {
                ASSERT_FALSE(list.empty()) << c.letters << path;
                EXPECT_EQ(list[0].consumed, n) << c.letters << path;
            }
            // Picks of the first candidate, then the letters as typed.
            int32_t covered = 0;
            while (t.e.length() > 0 && t.e.phrasing && !list.empty()) {
                int32_t before = t.e.length(), used = list[0].consumed;
                ASSERT_GT(used, 0) << c.letters << path;
                ASSERT_LE(used, before) << c.letters << path;
                covered += used;
                if (!t.e.pickphrase(0)) break;
                ASSERT_EQ(t.e.length(), before - used) << c.letters << path;
            }
            if (covered < n) covered += t.e.length();  // a syllable's page, or as typed
            EXPECT_EQ(covered, n) << c.letters << path;
        }
    }
}
