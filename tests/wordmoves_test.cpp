// Words: moves and deletions by word, the text's ends, and the word and
// line a double or triple click selects.
#include "editor/wordmoves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard.h"
#include "editor/textaccess.h"
#include "editortesting.h"

namespace {

// Byte offsets of the given UTF-8 prefixes of a text, in GBK.
std::vector<int64_t> offsets(const std::vector<const char*>& prefixes) {
    std::vector<int64_t> out;
    for (const char* p : prefixes) out.push_back(int64_t(g(p).size()));
    return out;
}

struct wordcase {
    const char* text;
    std::vector<const char*> rightstops;  // Ctrl+Right from the start
    std::vector<const char*> leftstops;   // Ctrl+Left from the end
};

const wordcase wordcases[] = {
    {"中文abc123，def",
     {"中文", "中文abc", "中文abc123", "中文abc123，def"},
     {"中文abc123，", "中文abc", "中文", ""}},
    {"  hello, world!  ",
     {"  hello", "  hello, world", "  hello, world!  "},
     {"  hello, ", "  ", ""}},
    {"我们的ＡＢ１２。x",
     {"我们的", "我们的ＡＢ", "我们的ＡＢ１２", "我们的ＡＢ１２。x"},
     {"我们的ＡＢ１２。", "我们的ＡＢ", "我们的", ""}},
    {"ab\r\ncd", {"ab", "ab\r\ncd"}, {"ab\r\n", ""}},
    {"，。！", {"，。！"}, {""}},
    // 丄 and 丂 end in the bytes of A and @: no letter, no stop.
    {"丄丂@x", {"丄丂", "丄丂@x"}, {"丄丂@", ""}},
};

struct wordtest : ::testing::Test {
    editorprogram ep{800, 600, 50};
    editview& e = ep.e;
    void press(const char* key, bool ctrl, bool shift = false) { ep.chord(key, ctrl, shift); }
    std::string selected() {
        if (e.cursor == e.anchor) return "";
        int32_t s = 0, t = 0;
        e.selectedrange(s, t);
        return gbktoutf8(ep.text().substr(size_t(s), size_t(t - s)), badbytes::drop);
    }
};

}  // namespace

TEST_F(wordtest, ctrlArrowsStopAtTheEndsOfWords) {
    for (const wordcase& c : wordcases) {
        ep.put(g(c.text));
        std::vector<int64_t> right, left;
        for (int i = 0; i < 10 && e.cursor < e.length; i++) {
            press("Right", true);
            right.push_back(e.cursor);
        }
        EXPECT_EQ(right, offsets(c.rightstops)) << c.text;
        // The end of the text is no line's CR.
        ep.at(e.length);
        for (int i = 0; i < 10 && e.cursor > 0; i++) {
            press("Left", true);
            left.push_back(e.cursor);
        }
        EXPECT_EQ(left, offsets(c.leftstops)) << c.text;
    }
}

TEST_F(wordtest, classesOfCharacters) {
    struct {
        const char* ch;
        wordclass k;
    } cases[] = {{"中", wordclass::hanzi}, {"丂", wordclass::hanzi}, {"狝", wordclass::hanzi},
                 {"a", wordclass::latin},  {"Ｚ", wordclass::latin}, {"7", wordclass::digit},
                 {"９", wordclass::digit}, {"，", wordclass::none},  {" ", wordclass::none},
                 {"α", wordclass::none},   {"\r", wordclass::none}};
    for (const auto& c : cases) {
        std::string b = g(c.ch);
        ASSERT_FALSE(b.empty()) << c.ch;
        EXPECT_EQ(classof(uint8_t(b[0]), b.size() > 1 ? uint8_t(b[1]) : 0), c.k) << c.ch;
    }
}

TEST_F(wordtest, ctrlHomeAndEndAndShiftExtends) {
    ep.put(g("第一行\r\n第二行 end"));
    ep.at(4);
    press("End", true);
    EXPECT_EQ(e.cursor, e.length);
    press("Home", true);
    EXPECT_EQ(e.cursor, 0);
    press("End", true, true);
    EXPECT_EQ(selected(), "第一行\r\n第二行 end");
    press("Right", false);
    ep.at(0);
    press("Right", true, true);
    EXPECT_EQ(selected(), "第一行\r\n");  // through the line break the cursor stands on
}

// Ctrl+Backspace and Ctrl+Delete take a word each, one undo step each.
TEST_F(wordtest, ctrlBackspaceAndDeleteTakeAWord) {
    std::string text = g("中文abc 123");
    ep.put(text);
    ep.at(e.length);
    press("Backspace", true);
    EXPECT_EQ(ep.text(), g("中文abc "));
    press("Backspace", true);
    EXPECT_EQ(ep.text(), g("中文"));
    ep.at(0);
    press("Delete", true);
    EXPECT_EQ(ep.text(), "");
    ep.type("\x1A");
    EXPECT_EQ(ep.text(), g("中文"));
    ep.type("\x1A");
    EXPECT_EQ(ep.text(), g("中文abc "));
    ep.type("\x1A");
    EXPECT_EQ(ep.text(), text);
}

TEST_F(wordtest, doubleClickSelectsAWordTripleClickALine) {
    ep.put(g("第一行 abc12\r\n第二行"));
    amybitmapwin& w = ep.p.window();
    int32_t cw = e.charwidth, top = e.port.top;
    // Column 8 is the b of abc.
    w.onlbuttondown(mouseleftheld, 8 * cw + 2, top + 5);
    w.onlbuttondown(mouseleftheld | mousedoubleclick, 8 * cw + 2, top + 5);
    EXPECT_EQ(selected(), "abc");
    w.onlbuttondown(mouseleftheld | mousetripleclick, 8 * cw + 2, top + 5);
    EXPECT_EQ(selected(), "第一行 abc12\r\n");
    // On a hanzi: the run of hanzi.
    w.onlbuttondown(mouseleftheld | mousedoubleclick, 2 * cw + 2, top + 5);
    EXPECT_EQ(selected(), "第一行");
    // Triple on the last line, which has no break.
    w.onlbuttondown(mouseleftheld | mousetripleclick, cw + 2, top + e.lineheight + 5);
    EXPECT_EQ(selected(), "第二行");
    // Shift+click extends from where the cursor stood.
    w.onlbuttondown(mouseleftheld, 2, top + 5);
    w.onlbuttondown(mouseleftheld | mouseshiftheld, 8 * cw + 2, top + 5);
    EXPECT_EQ(selected(), "第一行 ab");
}
