#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font/gbk.h"
#include "ime/phrasebuilder.h"
#include "ime/phrasedata.h"
#include "ime/phraselearning.h"
#include "ime/pyinput.h"
#include "pinyincases.h"
#include "testprogram.h"

namespace {

// Hears every evchar the canvas window offers its views, ahead of them all.
struct listener final : amyview {
    std::string bytes;
    bool onevent(int32_t type, int32_t a, int32_t, int32_t, int32_t, int32_t) override {
        if (type == evchar) bytes += char(a & 0xFF);
        return false;
    }
    void draw() override {}
};

// A program in Pinyin mode whose learnt words live in a fresh data folder.
struct phrasetest : ::testing::Test {
    tempdir data;
    std::unique_ptr<testprogram> p;
    listener heard;

    phrasetest() { start(); }
    ~phrasetest() override { p.reset(); }
    // A new program on the same data folder (with learning: the file it
    // keeps the learnt words in, "" for none).
    void start(bool learning = true) {
        p.reset();
        programfiles files;
        if (learning) files.learning = learntfile();
        p = std::make_unique<testprogram>(1280, 800, files);
        amybitmapwin& w = p->window();
        for (int32_t i = w.viewcount; i > 0; i--) w.views[i] = w.views[i - 1];
        w.views[0] = &heard;
        w.viewcount++;
        in().mode = modepinyin;
    }
    pyinput& in() { return *static_cast<pyinput*>(p->window().input); }
    void type(const std::string& s) {
        for (unsigned char c : s) p->window().onchar(c, 1, 0);
    }
    std::string sent() {
        std::string s = gbktoutf8(heard.bytes, badbytes::drop);
        heard.bytes.clear();
        return s;
    }
    std::string slot(int32_t d) {
        const digiselview& s = d <= 5 ? in().selector1 : in().selector2;
        return gbktoutf8(std::string(s.item(d), size_t(s.itemlengths[d])), badbytes::drop);
    }
    std::vector<std::string> slots() {
        std::vector<std::string> v;
        for (int32_t d = 0; d <= 9; d++) v.push_back(slot(d));
        return v;
    }
    int32_t digitof(const std::string& text) {
        for (int32_t d = 0; d <= 9; d++)
            if (slot(d) == text) return d;
        return -1;
    }
    std::string composition() { return in().composition; }
    std::string learntfile() { return (data.path / "quillarc" / "pinyin-learned.txt").string(); }
};

// Share of the cases whose expected text comes first; the misses listed.
template <size_t n>
double firstrate(phrasetest& t, const pinyincase (&cases)[n], std::string* misses) {
    int32_t good = 0;
    for (const pinyincase& c : cases) {
        t.type("\x1b");
        t.type(c.letters);
        std::string first = t.slot(0);
        if (first == c.expected)
            good++;
        else
            *misses += std::string(c.letters) + " -> " + first + " (" + c.expected + ")\n";
    }
    t.type("\x1b");
    return double(good) / double(n);
}

}  // namespace

TEST_F(phrasetest, everydayWordsSentencesAndInitialsComeFirst) {
    std::string words, sentences, initials;
    double w = firstrate(*this, pinyinwords, &words);
    double s = firstrate(*this, pinyinsentences, &sentences);
    double i = firstrate(*this, pinyininitials, &initials);
    RecordProperty("words", std::to_string(w));
    RecordProperty("sentences", std::to_string(s));
    RecordProperty("initials", std::to_string(i));
    std::printf("first candidate: words %.0f%%, sentences %.0f%%, initials %.0f%%\n%s%s%s", 100 * w,
                100 * s, 100 * i, words.c_str(), sentences.c_str(), initials.c_str());
    EXPECT_GE(w, 0.9) << words;
    EXPECT_GE(s, 0.7) << sentences;
    EXPECT_GE(i, 0.7) << initials;
    EXPECT_EQ(sent(), "");  // looking is not typing
}

TEST_F(phrasetest, beginningsOfOneSyllableKeepTheSyllablePages) {
    // The pages of single characters with their Wubi hints, as before.
    for (const char* c : {"z", "zh", "zhon", "zhong", "xian", "a", "v"}) {
        type("\x1b");
        type(c);
        EXPECT_FALSE(in().phraseshown) << c;
    }
    type(
        "\x1b"
        "zhong");
    EXPECT_EQ(slot(0), "中khk  ");
    // One letter more begins no syllable: a phrase composition.
    type("g");
    EXPECT_TRUE(in().phraseshown);
    EXPECT_EQ(slot(0).find("khk"), std::string::npos);
    // And Backspace gives the syllable pages back.
    type("\x08");
    EXPECT_FALSE(in().phraseshown);
    EXPECT_EQ(slot(0), "中khk  ");
}

TEST_F(phrasetest, aPickOfTheStartKeepsComposingTheRest) {
    type("zhongguoren");
    EXPECT_EQ(slot(0), "中国人");
    int32_t d = digitof("中国");
    ASSERT_GE(d, 0) << ::testing::PrintToString(slots());
    type(std::string(1, char('0' + d)));
    EXPECT_EQ(sent(), "中国");
    EXPECT_EQ(composition(), "ren");
    EXPECT_TRUE(in().candidatesshown);
    type(" ");
    EXPECT_EQ(sent(), "人");
    EXPECT_EQ(composition(), "");
    // Space takes the sentence whole.
    type("nihaoshijie ");
    EXPECT_EQ(sent(), "你好世界");
    EXPECT_EQ(composition(), "");
    EXPECT_FALSE(in().candidatesshown);
}

// Punctuation commits the whole phrase composition first, then itself.
TEST_F(phrasetest, punctuationComesAfterThePendingSentence) {
    struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"nihao!", "你好！"}, {"nihaoshijie?", "你好世界？"}, {"zhongguoren;", "中国人；"}};
    for (const auto& c : cases) {
        type(c.typed);
        EXPECT_EQ(sent(), c.text) << c.typed;
        EXPECT_EQ(composition(), "") << c.typed;
    }
}

TEST_F(phrasetest, aPickByClickCommitsAsADigitDoes) {
    type("zhongguoren");
    int32_t d = digitof("中国");
    ASSERT_GE(d, 0);
    in().draw();  // cell widths of the selectors
    const digiselview& s = d <= 5 ? in().selector1 : in().selector2;
    int32_t cells = 0;
    for (int32_t k = s.first; k < d; k++) cells += s.itemlengths[k] + 1;
    int32_t x = s.port.left + 2 + s.drawwidth * (cells + 1) + s.drawwidth / 2;
    p->window().onlbuttondown(1, x, s.port.top + 20);
    EXPECT_EQ(sent(), "中国");
    EXPECT_EQ(composition(), "ren");
}

TEST_F(phrasetest, aLongSentenceIsShownInWiderCellsAndPickedAsBefore) {
    const std::string letters = "woxiangyaoyigeshijiebuxuyaohenduodongxi";
    const digiselview& s = in().selector1;
    for (bool wide : {false, true}) {
        in().clearcomposition();
        heard.bytes.clear();
        in().widesentence = wide;
        type(letters);
        ASSERT_TRUE(in().phraseshown);
        std::string sentence = slot(0);
        EXPECT_GE(sentence.size(), 3u * 10) << sentence;
        in().draw();
        int32_t k = 1 + s.itemlengths[0];
        EXPECT_EQ(s.widebytes, wide ? k : 0);
        // The sentence takes more than half of the selector's width: each
        // of its characters in cells at least twice as wide as the rest.
        if (wide) {
            EXPECT_GT(2 * k * s.widewidth, s.port.right - s.port.left);
            EXPECT_GE(s.widewidth, 2 * s.drawwidth);
        }
        // Clicked in its middle, it commits as Space does.
        int32_t x = s.port.left + 2 + (wide ? k * s.widewidth : k * s.drawwidth) / 2;
        p->window().onlbuttondown(1, x, s.port.top + 20);
        EXPECT_EQ(sent(), sentence);
        EXPECT_EQ(composition(), "");
    }
    // Words of a syllable's page keep their cells alike.
    type("ni");
    in().draw();
    EXPECT_EQ(s.widebytes, 0);
}

TEST_F(phrasetest, apostrophesSplitAndReadingsAreAllTried) {
    type("xi'an");
    EXPECT_EQ(composition(), "xi'an");
    EXPECT_EQ(slot(0), "西安");
    // xian is a syllable on its own: its pages.
    type(
        "\x1b"
        "xian");
    EXPECT_FALSE(in().phraseshown);
    // Within a longer composition both readings count: xi'an and xian.
    type(
        "\x1b"
        "xianzai");
    EXPECT_EQ(slot(0), "现在");
    type(
        "\x1b"
        "xiandai");
    EXPECT_EQ(slot(0), "现代");
    // A second apostrophe in a row adds nothing; none starts a composition.
    type(
        "\x1b"
        "xi''an");
    EXPECT_EQ(composition(), "xi'an");
    type("\x1b'");
    EXPECT_EQ(composition(), "");
    EXPECT_EQ(sent(), "‘");
}

TEST_F(phrasetest, pagesOfTenAndTheirEdges) {
    type("shi'shi");
    ASSERT_GT(in().engine->candidates().size(), 10u);
    std::vector<std::string> first = slots();
    type(".");
    EXPECT_EQ(in().engine->page(), 1);
    EXPECT_NE(slots(), first);
    type(",");
    EXPECT_EQ(slots(), first);
    type(",");  // no page before the first
    EXPECT_EQ(slots(), first);
    for (int i = 0; i < 20; i++) type(".");  // nor after the last
    EXPECT_EQ(in().engine->page(), int32_t((in().engine->candidates().size() - 1) / 10));
    // A digit with nothing under it sends nothing and empties the composition.
    type(
        "\x1b"
        "v'v");
    EXPECT_TRUE(in().phraseshown);
    int32_t empty = -1;
    for (int32_t d = 9; d >= 0 && empty < 0; d--)
        if (slot(d).empty()) empty = d;
    ASSERT_GE(empty, 0);
    type(std::string(1, char('0' + empty)));
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(composition(), "");
}

TEST_F(phrasetest, longCompositionsUpToTheLimit) {
    std::string clause = "womenyiqiquchifanranhouqukandianyingzaihuijia";  // 45 letters
    std::string letters = clause + clause;
    type(letters);
    EXPECT_EQ(composition(), letters);
    EXPECT_EQ(slot(0).substr(0, 9), "我们一");
    type(clause.substr(0, size_t(phraseletters) - letters.size()));
    EXPECT_EQ(composition().size(), size_t(phraseletters));
    in().draw();
    // Past the longest composition it goes first, whole, and the letter
    // starts the next one.
    type("xi");
    EXPECT_EQ(sent().substr(0, 9), "我们一");
    EXPECT_EQ(composition(), "xi");
    type(" ");
    EXPECT_EQ(composition(), "");
    EXPECT_FALSE(sent().empty());
    // Nonsense never crashes, nor loses a letter: what no candidate covers
    // is committed as typed.
    type(std::string(size_t(phraseletters) + 12, 'q'));
    EXPECT_EQ(composition(), std::string(12, 'q'));
    type(
        "\x1b"
        "vvvvvvvvvv");
    EXPECT_TRUE(in().phraseshown);
    EXPECT_EQ(slot(0), "");
}

TEST_F(phrasetest, everyCandidateIsGb2312Hanzi) {
    for (const char* c : {"zhongguoren", "nihaoshijie", "wm", "bjdx", "xi'an", "eeeeee", "zhrmghg",
                          "shishishishi", "aoaoaoao", "nvnvlvlv", "jiong'''"}) {
        type("\x1b");
        type(c);
        for (const phrasecandidate& k : in().engine->candidates()) {
            ASSERT_FALSE(k.text.empty());
            ASSERT_EQ(k.text.size(), 2 * k.syllables.size()) << c;
            for (size_t i = 0; i < k.text.size(); i += 2) {
                unsigned char lead = (unsigned char)k.text[i], trail = (unsigned char)k.text[i + 1];
                ASSERT_TRUE(lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) << c;
            }
        }
    }
}

TEST(phrasetables, orderedByInitialsWithValidEntries) {
    const phrasetable& t = builtinphrases();
    ASSERT_GT(t.count, 50000);
    std::string last;
    for (int32_t e = 0; e < t.count; e++) {
        ASSERT_GE(t.length(e), 1);
        ASSERT_LE(t.length(e), phrasemaxchars);
        ASSERT_GE(t.weights[e], 0);
        std::string initials;
        for (int32_t k = 0; k < t.length(e); k++) {
            ASSERT_LT(t.syllables[t.starts[e] + k], phrasesyllablecount);
            initials += t.initial(e, k);
        }
        ASSERT_LE(last, initials) << e;
        last = initials;
    }
    for (int32_t i = 1; i < phrasesyllablecount; i++)
        ASSERT_LT(std::string(phrasesyllables[i - 1]), std::string(phrasesyllables[i]));
    EXPECT_EQ(syllablenumber("zhuang", 6), syllablenumber("zhuangx", 6));
    EXPECT_EQ(syllablenumber("zh", 2), -1);
    int32_t lo, hi;
    syllablerange("zh", 2, &lo, &hi);
    EXPECT_EQ(std::string(phrasesyllables[lo]), "zha");
    EXPECT_EQ(std::string(phrasesyllables[hi - 1]), "zhuo");
}

TEST_F(phrasetest, picksAreLearntKeptAndForgotten) {
    // 事件 is not the first of shijian; picked, it becomes the first.
    type("shijian");
    ASSERT_NE(slot(0), "事件");
    int32_t d = digitof("事件");
    ASSERT_GE(d, 0);
    type(std::string(1, char('0' + d)));
    EXPECT_EQ(sent(), "事件");
    type("shijian");
    EXPECT_EQ(slot(0), "事件");
    type("\x1b");
    // A picked sentence comes back whole, in a new program too.
    type("womenqukanxi");
    std::string sentence = slot(0);
    type(" ");
    EXPECT_EQ(sent(), sentence);
    start();
    type("wmqkx");  // the learnt sentence by its initials
    EXPECT_EQ(slot(0), sentence);
    type("\x1b");
    // A learnt sentence longer than any word of the dictionary comes back
    // whole and first, even one the sentence model reads otherwise.
    std::vector<uint16_t> syls;
    for (const char* y : {"jin", "tian", "xing", "qi", "ji", "wo", "qu", "shang", "hai"})
        syls.push_back(uint16_t(syllablenumber(y, int32_t(strlen(y)))));
    type("jintianxingqijiwoqushanghai");
    EXPECT_NE(slot(0), "金天星期几我去上海");
    type("\x1b");
    in().learning->learn(syls, utf8togbk("金天星期几我去上海", badbytes::drop));
    type("jintianxingqijiwoqushanghai");
    EXPECT_EQ(slot(0), "金天星期几我去上海");
    type("\x1b");
    type("shijian");
    EXPECT_EQ(slot(0), "事件");
    type("\x1b");
    std::ifstream f(learntfile());
    std::stringstream all;
    all << f.rdbuf();
    EXPECT_NE(all.str().find("1\tshi'jian\t事件\n"), std::string::npos) << all.str();
    // Starting clean: the file goes, the order is the dictionary's again.
    in().learning->forget();
    EXPECT_FALSE(std::ifstream(learntfile()).good());
    type("shijian");
    EXPECT_NE(slot(0), "事件");
}

TEST_F(phrasetest, aDamagedOrMissingFileIsIgnored) {
    std::filesystem::create_directories(data.path / "quillarc");
    struct {
        const char* content;
        bool keepsgoodline;
    } cases[] = {
        {"", false},
        {"\xff\xfe\x00garbage\n\n\t\t\n", false},
        {"3\tshi'jian\t事件\n", true},
        {"x\tshi'jian\t事件\n3\tshi'jian\t事件", true},  // a bad count, then a line without newline
        {"3\tshi'jian\t事\n3\tqqq'jian\t事件\n3\tshi'jian\t事件\n", true},  // length, syllable
        {"3\tshi'jian\t\xe4\xba\n9999999999\tshi'jian\t事件\n3\tshi'jian\t事件\n", true},
        {"3\tshi'jian\t𠀀件\n3\tshi''jian\t事件\n3\tshi'jian\t事件\n",
         true},  // not GBK; empty syllable
    };
    for (auto& c : cases) {
        {
            std::ofstream f(learntfile(), std::ios::binary);
            f << c.content;
        }
        start();
        type("shijian");
        EXPECT_EQ(slot(0) == "事件", c.keepsgoodline) << c.content;
        type("\x1b");
    }
    // A folder where the file should be: nothing read, nothing written, no harm.
    std::filesystem::remove(learntfile());
    std::filesystem::create_directories(learntfile());
    start();
    type("nihaoshijie ");
    EXPECT_EQ(sent(), "你好世界");
    std::filesystem::remove_all(learntfile());
    // No file at all: learning lasts for the session.
    start(false);
    EXPECT_EQ(in().learning->file(), "");
    type("shijian");
    int32_t d = digitof("事件");
    ASSERT_GE(d, 0);
    type(std::string(1, char('0' + d)));
    type("shijian");
    EXPECT_EQ(slot(0), "事件");
}

TEST(phrasebuilder, sentencesThenWordsFromTheStart) {
    std::vector<const phrasetable*> tables{&builtinphrases()};
    auto texts = [&](const char* s) {
        std::vector<std::string> v;
        for (const phrasecandidate& c : phrasecandidates(s, int32_t(strlen(s)), tables))
            v.push_back(gbktoutf8(c.text, badbytes::drop) + "/" + std::to_string(c.consumed));
        return v;
    };
    std::vector<std::string> z = texts("zhongguoren");
    ASSERT_GE(z.size(), 3u);
    EXPECT_EQ(z[0], "中国人/11");
    EXPECT_EQ(z[1], "中国/8");
    // Longer matches before shorter ones.
    auto all = phrasecandidates("zhongguoren", 11, tables);
    for (size_t i = 2; i < all.size(); i++) EXPECT_LE(all[i].consumed, all[i - 1].consumed);
    // The apostrophe after a word belongs to it.
    std::vector<std::string> x = texts("xi'anren");
    ASSERT_FALSE(x.empty());
    EXPECT_NE(std::find(x.begin(), x.end(), "西安/5"), x.end()) << ::testing::PrintToString(x);
    // Nothing at all, no crash.
    EXPECT_TRUE(phrasecandidates("", 0, tables).empty());
    EXPECT_TRUE(phrasecandidates("'''", 3, tables).empty());
    EXPECT_TRUE(texts("vvv").empty());
}

namespace {

std::vector<uint16_t> syllablesof(std::initializer_list<const char*> ys) {
    std::vector<uint16_t> out;
    for (const char* y : ys) out.push_back(uint16_t(syllablenumber(y, int32_t(strlen(y)))));
    return out;
}

std::vector<std::string> namesin(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(learningfile, readsCrLfAndABomAndPutsAsideWhatItCannotRead) {
    tempdir dir;
    std::string file = dir / "learnt.txt";
    struct {
        const char* what;
        std::string content;
        size_t entries;
        bool putaside;
    } cases[] = {
        {"LF", "3\tshi'jian\t事件\n2\tni'hao\t你好\n", 2, false},
        {"CR LF", "3\tshi'jian\t事件\r\n2\tni'hao\t你好\r\n", 2, false},
        {"BOM",
         "\xEF\xBB\xBF"
         "3\tshi'jian\t事件\n",
         1, false},
        {"a damaged line", "3\tshi'jian\t事件\nnonsense\n", 1, true},
        {"more bytes than the entries can take", std::string(4 << 20, 'x'), 0, true},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        writebytes(file, c.content);
        phraselearning l(file);
        std::string said = l.load();
        EXPECT_EQ(l.entries().size(), c.entries) << c.what;
        EXPECT_EQ(said.empty(), !c.putaside) << c.what << ": " << said;
        std::vector<std::string> names = namesin(dir.path);
        if (c.putaside) {
            // Kept whole under another name, and said so; the good lines written anew.
            ASSERT_EQ(names.size(), 1u) << c.what;
            EXPECT_EQ(names[0].substr(0, 15), "learnt.txt.bad-") << c.what;
            EXPECT_EQ(readbytes(dir / names[0]), c.content) << c.what;
            EXPECT_NE(said.find(names[0]), std::string::npos) << said;
            l.learn(syllablesof({"tian", "qi"}), utf8togbk("天气", badbytes::drop));
            phraselearning again(file);
            again.load();
            EXPECT_EQ(again.entries().size(), c.entries + 1) << c.what;
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"learnt.txt"}) << c.what;
        }
    }
}

TEST(learningfile, aFullStoreReadsBackWhatItWrote) {
    tempdir dir;
    std::string file = dir / "learnt.txt";
    // Entries of the longest kind, more than the store keeps, each different.
    const char* syllables[] = {"zhuang", "shuang", "chuang", "guang"};
    const char* hanzi[] = {"壮", "双", "窗", "光"};
    std::string content;
    for (int32_t i = 0; i < learnedmaxentries + 10; i++) {
        std::string ys, text;
        for (int32_t k = 0; k < learnedmaxchars; k++) {
            int32_t pick = k < 7 ? (i >> (2 * k)) & 3 : k & 3;
            ys += (k ? "'" : "") + std::string(syllables[pick]);
            text += hanzi[pick];
        }
        content += std::to_string(1 + i % 3) + "\t" + ys + "\t" + text + "\n";
    }
    writebytes(file, content);
    phraselearning l(file);
    EXPECT_EQ(l.load(), "");
    EXPECT_EQ(int32_t(l.entries().size()), learnedmaxentries);  // the rarest went
    l.learn(syllablesof({"tian", "qi"}), utf8togbk("天气", badbytes::drop));
    EXPECT_GT(std::filesystem::file_size(file), size_t(2) << 20);
    phraselearning back(file);
    EXPECT_EQ(back.load(), "");
    EXPECT_EQ(int32_t(back.entries().size()), learnedmaxentries);
    EXPECT_EQ(gbktoutf8(back.entries().back().text, badbytes::drop), "天气");
}

TEST(learningfile, twoProgramsKeepBothTheirWords) {
    tempdir dir;
    std::string file = dir / "learnt.txt";
    phraselearning a(file), b(file);
    a.load();
    b.load();
    a.learn(syllablesof({"shi", "jian"}), utf8togbk("事件", badbytes::drop));
    b.learn(syllablesof({"ni", "hao"}), utf8togbk("你好", badbytes::drop));
    a.learn(syllablesof({"ni", "hao"}), utf8togbk("你好", badbytes::drop));
    phraselearning c(file);
    c.load();
    ASSERT_EQ(c.entries().size(), 2u);
    for (const phraselearning::entry& e : c.entries())
        EXPECT_EQ(e.count, gbktoutf8(e.text, badbytes::drop) == "你好" ? 2 : 1)
            << gbktoutf8(e.text, badbytes::drop);
    EXPECT_EQ(a.entries().size(), 2u);  // a sees b's word after its save
}

TEST(learningfile, aFileThatCannotBeReadIsNeverWritten) {
    tempdir dir;
    std::string file = dir / "learnt.txt";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    phraselearning l(file);
    std::string said = l.load();  // does not wait on the FIFO
    EXPECT_NE(said.find("不能读取"), std::string::npos) << said;
    l.learn(syllablesof({"shi", "jian"}), utf8togbk("事件", badbytes::drop));
    EXPECT_EQ(l.entries().size(), 1u);  // for this session
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_EQ(namesin(dir.path), std::vector<std::string>{"learnt.txt"});
}
