// The Pinyin phrase engine alone, with no program: the sentence model's
// readings, the phrase builder standing in when the model is missing, the
// font's characters only, pages and learning.
#include "ime/pinyinengine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font/font.h"
#include "font/gbk.h"
#include "ime/phraselearning.h"
#include "ime/pinyinmodel.h"
#include "pinyinevalcases.h"

namespace {

std::string first(const pinyinengine& e) {
    return e.candidates().empty() ? "" : gbktoutf8(e.candidates()[0].text, badbytes::drop);
}

std::function<phraselearning&()> store(phraselearning& l) {
    return [&l]() -> phraselearning& { return l; };
}

void compose(pinyinengine& e, const std::string& s) {
    e.compose(s.data(), int32_t(s.size()));
}

// Every candidate of every case, one a line (consumed, syllables, text),
// from a fresh model and engine; letter by letter when `typed`, else each
// case whole.
std::string everycandidate(const std::vector<std::string>& cases, bool typed) {
    phraselearning learning("");
    pinyinmodel model(pinyinmodel::defaultmodule(), sentencedictfile);
    pinyinengine e(store(learning), &model);
    std::string all;
    for (const std::string& letters : cases) {
        for (size_t n = typed ? 1 : letters.size(); n <= letters.size(); n++)
            e.compose(letters.data(), int32_t(n));
        all += "== " + letters + "\n";
        for (const phrasecandidate& c : e.candidates()) {
            all += std::to_string(c.consumed);
            for (uint16_t y : c.syllables) all += " " + std::to_string(y);
            all += " " + gbktoutf8(c.text, badbytes::drop) + "\n";
        }
    }
    return all;
}

}  // namespace

TEST(pinyinengine, sentenceModelReadsWholeSyllablesAndVAsU) {
    phraselearning learning("");
    pinyinmodel model(pinyinmodel::defaultmodule(), sentencedictfile);
    if (!model.ready()) GTEST_SKIP() << model.failure();
    pinyinengine e(store(learning), &model);
    struct {
        const char* letters;
        const char* expected;
    } cases[] = {
        {"hanghao", "行好"},
        {"hulve", "忽略"},
        {"hulue", "忽略"},
        {"nvren", "女人"},
        {"jiangbeishanchu", "将被删除"},
        {"xi'an", "西安"},
        {"zhidingmulu", "指定目录"},
    };
    for (const auto& c : cases) {
        compose(e, c.letters);
        EXPECT_EQ(first(e), c.expected) << c.letters;
        EXPECT_EQ(e.candidates()[0].consumed, int32_t(strlen(c.letters))) << c.letters;
        EXPECT_EQ(e.candidates()[0].syllables.size() * 2, e.candidates()[0].text.size());
    }
    EXPECT_EQ(e.takemessage(), "");
}

TEST(pinyinengine, theBuilderStandsInWhenTheModelIsMissing) {
    phraselearning learning("");
    for (const char* module : {"/nonexistent/quillarc-sentence.so", ""}) {
        pinyinmodel model(module[0] ? module : pinyinmodel::defaultmodule(),
                          module[0] ? sentencedictfile : "/nonexistent/sc.dict");
        pinyinengine e(store(learning), &model);
        compose(e, "nihaoshijie");
        EXPECT_EQ(first(e), "你好世界") << module;
        EXPECT_NE(e.takemessage(), "") << module;  // said once
        compose(e, "hulve");
        EXPECT_EQ(first(e), "忽略");
        EXPECT_EQ(e.takemessage(), "");
    }
}

TEST(pinyinengine, onlyCharactersTheFontDrawsPagesAndPicks) {
    phraselearning learning("");
    pinyinmodel model(pinyinmodel::defaultmodule(), sentencedictfile);
    uint16_t ni = charcode(utf8togbk("你", badbytes::drop).c_str());
    pinyinengine e(store(learning), &model, [ni](uint16_t code) { return code != ni; });
    compose(e, "nihao");
    ASSERT_FALSE(e.candidates().empty());
    for (const phrasecandidate& c : e.candidates())
        EXPECT_EQ(gbktoutf8(c.text, badbytes::drop).find("你"), std::string::npos)
            << gbktoutf8(c.text, badbytes::drop);
    // Pages of ten, within the candidates.
    compose(e, "shi'shi");
    ASSERT_GT(e.candidates().size(), size_t(phrasepageslots));
    EXPECT_FALSE(e.previouspage());
    EXPECT_TRUE(e.nextpage());
    EXPECT_EQ(e.page(), 1);
    while (e.nextpage()) {
    }
    EXPECT_EQ(e.page(), int32_t((e.candidates().size() - 1) / phrasepageslots));
    // A pick is learnt and comes first next time; a pick of the start says
    // how much it covers.
    compose(e, "shijian");
    int32_t k = -1;
    for (size_t i = 1; i < e.candidates().size() && k < 0; i++)
        if (e.candidates()[i].consumed == 7) k = int32_t(i);
    ASSERT_GT(k, 0);
    std::string picked = e.candidates()[size_t(k)].text;
    EXPECT_EQ(e.pick(k), 7);
    compose(e, "shijian");
    EXPECT_EQ(e.candidates()[0].text, picked);
    EXPECT_EQ(e.pick(-1), 0);
    EXPECT_EQ(e.pick(100000), 0);
}

TEST(pinyinengine, vReadsAsUAfterLAndN) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"lve", "lue"},     {"nve", "nue"},     {"lvan", "luan"}, {"lv", "lv"},
                 {"nvren", "nvren"}, {"hulve", "hulue"}, {"v", "v"},       {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(pinyinengine::ureadings(c.in, int32_t(strlen(c.in))), c.out) << c.in;
}

// libime orders equal scores differently from run to run; the engine's
// candidates depend on the letters alone: the same in two fresh engines,
// typed letter by letter or whole, and in another process.
TEST(pinyinengine, candidatesAreTheSameInEveryEngineAndProcess) {
    {
        pinyinmodel model(pinyinmodel::defaultmodule(), sentencedictfile);
        if (!model.ready()) GTEST_SKIP() << model.failure();
    }
    std::vector<std::string> cases{"hua", "shi", "zg", "bjdx", "zhongguoren", "xi'an"};
    std::vector<pinyinevalcase> clauses = pinyinevalcases("clauses.tsv");
    std::vector<pinyinevalcase> initials = pinyinevalcases("initials.tsv");
    for (size_t i = 0; i < clauses.size(); i += 15) cases.push_back(clauses[i].letters);
    for (size_t i = 0; i < initials.size(); i += 15) cases.push_back(initials[i].letters);
    ASSERT_GT(cases.size(), 100u);

    std::string whole = everycandidate(cases, false);
    EXPECT_EQ(everycandidate(cases, true), whole);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::string theirs = everycandidate(cases, false);
        for (size_t at = 0; at < theirs.size();) {
            ssize_t k = write(fds[1], theirs.data() + at, theirs.size() - at);
            if (k <= 0) _exit(1);
            at += size_t(k);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string theirs;
    char buf[65536];
    for (ssize_t k; (k = read(fds[0], buf, sizeof buf)) > 0;) theirs.append(buf, size_t(k));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(theirs, whole);
}

// While the model loads on its thread the builder composes, unless the
// load is waited for; once loaded, the model's candidates.
TEST(pinyinengine, theBuilderComposesWhileTheModelLoads) {
    phraselearning learning("");
    pinyinmodel model(pinyinmodel::defaultmodule(), sentencedictfile);
    std::function<void()> load;
    model.preload([&load](std::function<void()> body) { load = std::move(body); }, false);
    ASSERT_TRUE(load);
    pinyinengine e(store(learning), &model);
    compose(e, "jintianxingqiji");
    EXPECT_FALSE(model.loaded());
    EXPECT_EQ(first(e), "今天星期及");  // the builder: words by frequency alone
    EXPECT_EQ(e.takemessage(), "");
    load();
    ASSERT_TRUE(model.loaded());
    if (!model.ready()) GTEST_SKIP() << model.failure();
    compose(e, "jintianxingqiji");
    EXPECT_EQ(first(e), "今天星期几");
}
