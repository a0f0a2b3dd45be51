// The find line in the program: finding, replacing and going to a line as
// the keys and the input method reach it.
#include "editor/findbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard.h"
#include "app/quillarcdlg.h"
#include "editor/textaccess.h"
#include "editortesting.h"
#include "font/screen.h"
#include "ime/pyinput.h"

namespace {

struct findtest : ::testing::Test {
    editorprogram ep{800, 600, 50};
    editview& e = ep.e;
    findbar& f = *ep.p.dialog.findline;

    void chord(const char* key, bool ctrl = false, bool shift = false) {
        ep.chord(key, ctrl, shift);
    }
    // Bytes typed into whatever has the keyboard, past the input method.
    void type(const std::string& s) {
        for (unsigned char b : s) ep.send(evchar, b);
    }
    std::string selected() {
        int32_t s = 0, t = 0;
        if (e.cursor == e.anchor) return "";
        e.selectedrange(s, t);
        return ep.text().substr(size_t(s), size_t(t - s));
    }
    int32_t selectionstart() { return std::min(e.cursor, e.anchor); }
    std::string message() { return gbktoutf8(f.message, badbytes::drop); }
    // The picture below the status line (whose right half reports keys).
    std::vector<uint32_t> picture() {
        mybitmap& c = ep.p.canvas();
        std::vector<uint32_t> out;
        for (int32_t y = buttontop; y < c.height; y++)
            out.insert(out.end(), c.rows[y], c.rows[y] + c.width);
        return out;
    }
};

}  // namespace

// Ctrl+F opens the line at the editor's top, the editor giving it its
// rows; Escape closes it and the picture is the one from before.
TEST_F(findtest, opensAtTheEditorsTopAndClosesToTheSamePicture) {
    ep.put(g("第一行\r\n第二行"));
    // The editor, then the input line over its top row, as a size change
    // draws them.
    e.draw();
    ep.p.dialog.inputline->draw();
    std::vector<uint32_t> before = picture();
    chord("F", true);
    EXPECT_TRUE(f.open);
    EXPECT_TRUE(f.focused);
    EXPECT_EQ(e.port.top, editortop + findlineheight);
    EXPECT_NE(picture(), before);
    chord("Escape");
    EXPECT_FALSE(f.open);
    EXPECT_EQ(e.port.top, editortop);
    std::vector<uint32_t> after = picture();
    size_t first = 0;
    while (first < after.size() && after[first] == before[first]) first++;
    EXPECT_EQ(first, after.size()) << "row " << buttontop + first / 800 << " column " << first % 800
                                   << std::hex << " " << before[first] << " " << after[first];
    // Nothing of the keys reached the text.
    EXPECT_EQ(ep.text(), g("第一行\r\n第二行"));
}

TEST_F(findtest, typingSelectsTheFirstMatchAndCounts) {
    ep.put("one two one two one");
    chord("F", true);
    type("two");
    EXPECT_EQ(selected(), "two");
    EXPECT_EQ(selectionstart(), 4);
    EXPECT_EQ(message(), "第1处，共2处");
    // Enter goes on, round the end with a note.
    chord("Enter");
    EXPECT_EQ(selectionstart(), 12);
    chord("Enter");
    EXPECT_EQ(selectionstart(), 4);
    EXPECT_EQ(message(), "第1处，共2处，已从头找起");
    EXPECT_EQ(ep.text(), "one two one two one");
    // Backspace takes the field's last character.
    type("\b\b");
    EXPECT_EQ(f.what, "t");
    type("x");
    EXPECT_EQ(message(), "找不到");
    EXPECT_EQ(ep.text(), "one two one two one");
    // Opened on a selection, the line takes it; what is typed then
    // replaces it.
    chord("Escape");
    ep.at(0, 2);
    chord("F", true);
    EXPECT_EQ(f.what, "one");
    EXPECT_EQ(message(), "第1处，共3处");
    type("tw");
    EXPECT_EQ(f.what, "tw");
    EXPECT_EQ(selectionstart(), 4);
}

// F3 and Shift+F3 step through the matches with the line open or closed;
// Shift+F3 from the first match goes round to the last.
TEST_F(findtest, nextAndPreviousGoRoundTheEnds) {
    ep.put("ab ab ab");
    chord("F", true);
    type("ab");
    EXPECT_EQ(selectionstart(), 0);
    chord("F3", false, true);
    EXPECT_EQ(selectionstart(), 6);
    EXPECT_EQ(message(), "第3处，共3处，已从末尾找起");
    chord("Escape");
    chord("F3", false, true);
    EXPECT_EQ(selectionstart(), 3);
    chord("F3");
    EXPECT_EQ(selectionstart(), 6);
    EXPECT_NE(ep.status().find("第3处，共3处"), std::string::npos) << ep.status();
}

// Characters whose trail byte reads as a letter, '@' or '[', and a trail
// byte followed by a lead byte, are never matched; case folding takes only
// the one-byte letters.
TEST_F(findtest, findsOnlyWholeGbkCharacters) {
    std::string text = g("丄乑丂昜") + "AZ@[" + g("中文") + "a";
    ep.put(text);
    struct {
        std::string what;
        bool matchcase;
        std::vector<int32_t> starts;
    } cases[] = {
        {"A", true, {8}},    {"a", false, {8, 16}},      {"a", true, {16}},
        {"z", false, {9}},   {"@", true, {10}},          {"[", true, {11}},
        {g("形"), true, {}}, {g("乑") + "a", false, {}}, {g("乑丂"), true, {2}},
    };
    for (const auto& c : cases) {
        f.what = c.what;
        f.matchcase = c.matchcase;
        std::vector<int64_t> want(c.starts.begin(), c.starts.end());
        EXPECT_EQ(f.matches(), want) << gbktoutf8(c.what, badbytes::drop) << " " << c.matchcase;
    }
    // Alt+C switches the case on and off.
    chord("F", true);
    bool was = f.matchcase;
    keyboard& k = ep.p.plat.keys;
    k.press(ep.p.window(), findkey("AltL"), -1, 0);
    k.press(ep.p.window(), findkey("C"), -1, 'c');
    k.release(findkey("C"), -1);
    k.release(findkey("AltL"), -1);
    EXPECT_NE(f.matchcase, was);
    EXPECT_EQ(f.what.find('c'), std::string::npos);
}

// What the input method commits while the line is open goes into it: the
// Chinese is searched for in Chinese.
TEST_F(findtest, theInputMethodTypesIntoTheLine) {
    ep.put(g("一个中国，中文"));
    pyinput& im = *ep.p.dialog.inputline;
    im.setmode(modewubi);
    chord("F", true);
    // 中 is k h k in Wubi; Space picks it.
    for (char c : std::string("khk ")) ep.p.window().onchar(c, 1, 0);
    EXPECT_EQ(f.what, g("中"));
    EXPECT_EQ(ep.text(), g("一个中国，中文"));
    EXPECT_EQ(selectionstart(), 4);
    // Escape while composing is the input method's; the next one closes.
    for (char c : std::string("kh")) ep.p.window().onchar(c, 1, 0);
    chord("Escape");
    EXPECT_TRUE(f.open);
    chord("Escape");
    EXPECT_FALSE(f.open);
}

// Replace all is one undo step, and undo gives the text back byte for byte.
TEST_F(findtest, replaceAllIsOneUndoStep) {
    std::string text;
    for (int i = 0; i < 500; i++) text += i % 3 ? g("丄A中文") + "aA\r\n" : g("形") + "a";
    ep.put(text);
    ep.type("z");  // an edit before, which stays
    std::string edited = ep.text();
    chord("H", true);
    EXPECT_EQ(f.mode, findmode::replace);
    type("a");
    chord("Tab");
    type(g("替"));
    // Ctrl+Enter: every match at once.
    chord("Enter", true);
    std::string want = edited;
    size_t n = 0;
    std::vector<int64_t> starts = findall(flattext(edited), searchpattern("a", true));
    want = replacedtext(edited, starts, 1, g("替"));
    n = starts.size();
    EXPECT_EQ(ep.text(), want);
    EXPECT_EQ(message(), "已替换" + std::to_string(n) + "处");
    EXPECT_GT(n, 600u);
    // The trail byte 'A' of 丄 is still there.
    EXPECT_NE(ep.text().find(g("丄")), std::string::npos);
    type("\x1A");  // Ctrl+Z goes to the editor
    EXPECT_EQ(ep.text(), edited);
    type("\x19");  // Ctrl+Y
    EXPECT_EQ(ep.text(), want);
    type("\x1A\x1A");
    EXPECT_EQ(ep.text(), text);
}

// Enter in the replacement replaces the selected match and selects the
// next one.
TEST_F(findtest, replaceOneThenTheNext) {
    ep.put("cat cat cat");
    chord("H", true);
    type("cat");
    chord("Tab");
    type("dog");
    chord("Enter");
    EXPECT_EQ(ep.text(), "dog cat cat");
    EXPECT_EQ(selectionstart(), 4);
    chord("Enter");
    EXPECT_EQ(ep.text(), "dog dog cat");
    EXPECT_EQ(selectionstart(), 8);
}

TEST_F(findtest, goToLineTakesTheStatusLinesNumbers) {
    ep.put("a\r\nb\r\nc\r\nd");
    struct {
        std::string typed;
        bool goes;
        const char* message;
    } cases[] = {
        {"3", true, "第3行，共4行"},
        {"\xA3\xB2", true, "第2行，共4行"},  // full-width 2
        {"", false, "行号应为数字，共4行"},
        {"x1", false, "行号应为数字，共4行"},
        {"0", false, "没有第0行，共4行"},
        {"5", false, "没有第5行，共4行"},
        {"99999999999999999999999", false, "行号应为数字，共4行"},
    };
    for (const auto& c : cases) {
        ep.at(0);
        chord("L", true);
        EXPECT_EQ(f.mode, findmode::gotoline);
        type(c.typed);
        chord("Enter");
        EXPECT_EQ(message(), c.message) << c.typed;
        EXPECT_EQ(e.line, c.goes ? c.message[3] - '1' : 0) << c.typed;
        chord("Escape");
    }
    EXPECT_EQ(ep.text(), "a\r\nb\r\nc\r\nd");
}

// A click into the editor gives it the keyboard back; the line stays.
TEST_F(findtest, aClickInTheEditorGivesItTheKeyboard) {
    ep.put("abc");
    chord("F", true);
    type("b");
    ep.p.window().onlbuttondown(mouseleftheld, 5, e.port.top + 5);
    EXPECT_TRUE(f.open);
    EXPECT_FALSE(f.focused);
    ep.send(evchar, 'x');
    EXPECT_EQ(f.what, "b");
    EXPECT_EQ(ep.text().size(), 4u);
    // A click on the line takes it again.
    ep.p.window().onlbuttondown(mouseleftheld, 200, editortop + 20);
    EXPECT_TRUE(f.focused);
}
