#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/accessedit.h"
#include "app/accesstext.h"
#include "editortesting.h"

namespace {

accesstext readof(const std::string& gbk) {
    accessreader r;
    return r.read(gbk.data(), int32_t(gbk.size()));
}

}  // namespace

// --- the text in characters -------------------------------------------------

TEST(accesstext, countsTheEditorsCharacters) {
    struct {
        std::string gbk;
        std::string utf8;
        std::vector<int32_t> starts;
    } cases[] = {
        {"", "", {0}},
        {"ab", "ab", {0, 1, 2}},
        {g("中") + "a" + g("文"), "中a文", {0, 2, 3, 5}},
        {"a\r\nb", "a\nb", {0, 1, 3, 4}},  // CR LF is one line break
        {"a\rb\n", "a\rb\n", {0, 1, 2, 3, 4}},
        {"\xB7", "\xEF\xBF\xBD", {0, 1}},           // a lead byte at the end
        {"\x81\x20z", "\xEF\xBF\xBDz", {0, 2, 3}},  // a pair that is no character
        {"\xA3\xA0", "\xE3\x80\x80", {0, 2}},       // the full-width space
        {g("你好") + "\r\n", "你好\n", {0, 2, 4, 6}},
        {"a\x81\x30\x84\x38"
         "b",
         "a©b",
         {0, 1, 5, 6}},  // a four-byte character
    };
    for (const auto& c : cases) {
        accesstext t = readof(c.gbk);
        EXPECT_EQ(t.utf8, c.utf8) << c.utf8;
        EXPECT_EQ(t.starts, c.starts) << c.utf8;
        EXPECT_EQ(t.count(), int32_t(c.starts.size()) - 1);
        EXPECT_EQ(t.slice(0, -1), c.utf8);
    }
}

TEST(accesstext, mapsPositionsAndCharactersBothWays) {
    accesstext t = readof("a" + g("中") + "\r\nb");  // a 中 \n b: positions 0 1 3 5 6
    int32_t characters[] = {0, 1, 1, 2, 2, 3, 4, 4};
    for (int32_t p = 0; p <= 7; p++) EXPECT_EQ(t.characterat(p), characters[p]) << p;
    EXPECT_EQ(t.characterat(-5), 0);
    int32_t positions[] = {0, 1, 3, 5, 6};
    for (int32_t c = 0; c <= 4; c++) EXPECT_EQ(t.position(c), positions[c]);
    EXPECT_EQ(t.position(-1), 0);
    EXPECT_EQ(t.position(99), 6);
    EXPECT_EQ(t.slice(1, 3), "中\n");
    EXPECT_EQ(t.slice(3, 1), "");
    EXPECT_EQ(t.slice(2, 99), "\nb");
    EXPECT_TRUE(t.linebreak(2));
    EXPECT_FALSE(t.linebreak(3));
    EXPECT_FALSE(t.linebreak(4));
}

TEST(accesstext, tellsOneChangedStretch) {
    struct {
        std::string before, after;
        textchange change;
    } cases[] = {
        {"abc", "abc", {0, 0, 0}},
        {"abc", "abXc", {2, 0, 1}},
        {"abc", "ac", {1, 1, 0}},
        {"", "ab", {0, 0, 2}},
        {"aaaa", "aaa", {3, 1, 0}},  // a run shrinks at its end
        {g("中文"), g("中国文"), {1, 0, 1}},
        {g("中文"), g("文"), {0, 1, 0}},
        {"a\r", "a\r\nb", {1, 1, 2}},                 // the CR becomes a line break
        {"x\xB7", "x" + g("中"), {1, 1, 1}},          // the lone lead byte gets its pair
        {g("中") + "b", g("文") + "b", {0, 1, 1}},    // the second byte alone differs
        {"hello world", "hello, world!", {5, 6, 8}},  // two changes: one stretch over both
    };
    for (const auto& c : cases) {
        textchange d = difference(readof(c.before), readof(c.after));
        EXPECT_EQ(d, c.change) << gbktoutf8(c.before, badbytes::drop) << " -> "
                               << gbktoutf8(c.after, badbytes::drop) << ": " << d.at << " "
                               << d.removed << " " << d.inserted;
    }
    // The first text's stretch and the second's read the change.
    accesstext a = readof(g("一二三四")), b = readof(g("一五四"));
    textchange d = difference(a, b);
    EXPECT_EQ(a.slice(d.at, d.at + d.removed), "二三");
    EXPECT_EQ(b.slice(d.at, d.at + d.inserted), "五");
}

TEST(accesstext, findsWordsAndLines) {
    accesstext t = readof("ab cd, " + g("中文") + "x\r\nnext");
    // a b ' ' c d , ' ' 中 文 x \n n e x t
    struct {
        int32_t at, wordstart, wordend, linestart, lineend;
    } cases[] = {
        {0, 0, 2, 0, 11},     {1, 0, 2, 0, 11},     {2, 2, 3, 0, 11}, {4, 3, 5, 0, 11},
        {5, 5, 7, 0, 11},     {7, 7, 8, 0, 11},     {8, 8, 9, 0, 11}, {9, 9, 10, 0, 11},
        {11, 11, 15, 11, 15}, {15, 15, 15, 11, 15},
    };
    for (const auto& c : cases) {
        int32_t s = -1, e = -1;
        wordaround(t, c.at, s, e);
        EXPECT_EQ(s, c.wordstart) << c.at;
        EXPECT_EQ(e, c.wordend) << c.at;
        linearound(t, c.at, s, e);
        EXPECT_EQ(s, c.linestart) << c.at;
        EXPECT_EQ(e, c.lineend) << c.at;
    }
}

// --- edits through the editor --------------------------------------------------

TEST(accessedit, editsAsTheEditorDoesAndUndoTakesThemBack) {
    editorprogram t(400, 383);
    t.put("ab\r\ncd");
    // In: UTF-8, a LF as CR LF, what GBK lacks in four bytes.
    const std::string emoji = "\x94\x39\xFC\x36";
    EXPECT_TRUE(accessinsert(t.e, 1, "中\nx\xF0\x9F\x98\x80"));
    EXPECT_EQ(t.text(), "a" + g("中") + "\r\nx" + emoji + "b\r\ncd");
    EXPECT_EQ(t.e.cursor, 10);
    EXPECT_EQ(t.e.cursor, t.e.anchor);
    // Out: from a position up to another, whole characters.
    accessdelete(t.e, 1, 6);
    EXPECT_EQ(t.text(), "a" + emoji + "b\r\ncd");
    EXPECT_EQ(t.e.cursor, 1);
    // A line break out whole.
    accessdelete(t.e, 6, 8);
    EXPECT_EQ(t.text(), "a" + emoji + "bcd");
    while (t.e.undoedit()) {
    }
    EXPECT_EQ(t.text(), "ab\r\ncd");
    // Beyond the text: clamped.
    accessdelete(t.e, 4, 99);
    EXPECT_EQ(t.text(), "ab\r\n");
    EXPECT_TRUE(accessinsert(t.e, -3, "z"));
    EXPECT_EQ(t.text(), "zab\r\n");
}

TEST(accessedit, selectsAndMovesTheCaret) {
    editorprogram t(400, 383);
    t.put("a" + g("中文") + "b");
    accessselect(t.e, 1, 5);  // 中文
    int32_t s = 0, e = 0;
    t.e.selectedrange(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(t.e.cursor, 3);  // on the selection's last character
    // Drawing keeps it.
    t.e.draw();
    t.e.selectedrange(s, e);
    EXPECT_EQ(e - s, 4);
    accessselect(t.e, 5, 1);  // either way round
    t.e.selectedrange(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 5);
    accesscaret(t.e, 3);
    EXPECT_EQ(t.e.cursor, 3);
    EXPECT_EQ(t.e.anchor, 3);
    accessselect(t.e, 2, 2);  // empty: the caret there
    EXPECT_EQ(t.e.cursor, t.e.anchor);
    accesscaret(t.e, 99);
    EXPECT_EQ(t.e.cursor, t.e.length());
}
