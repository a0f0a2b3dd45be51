#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editortesting.h"
#include "ime/pyinput.h"

namespace {

// Colours as they land on the editor's white face.
uint32_t onwhite(uint32_t colour) {
    return mybitmap::blend(colourwhite, colour, colour >> 24);
}
uint32_t onred(uint32_t colour) {
    return mybitmap::blend(colourred, colour, colour >> 24);
}

}  // namespace

// --- layout -------------------------------------------------------------------

TEST(editorlayout, wrapsLetterRunsTwoByteCharactersAndTabs) {
    editorprogram t;  // 7 columns: a line holds at most 6
    ASSERT_EQ(t.e.columns, 7);
    struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"abc defgh", {"abc ", "defgh"}},         // the word moves as a whole
        {"abcdefghij", {"", "abcdefg", "hij"}},   // longer than a line: cut at 7
        {"123456789", {"123456", "789"}},         // other bytes wrap one by one
        {g("中文中文"), {g("中文中"), g("文")}},  // a character never splits
        {"a" + g("中文中"), {"a" + g("中文"), g("中")}},
        {"ab\tc", {"ab\t", "c"}},          // TAB four columns
        {"abcde\tx", {"abcde\t", "x"}},    // accepted at column 5, it overhangs
        {"abcdef\tx", {"abcdef", "\tx"}},  // not at column 6
        {"ab\r\ncd", {"ab\r\n", "cd"}},
        {"ab\r\n", {"ab\r\n", ""}},  // the last line is empty
        // A four-byte character (©) takes a full cell, like a hanzi.
        {"\x81\x30\x84\x38" + g("中中") + "\x81\x30\x84\x38",
         {"\x81\x30\x84\x38" + g("中中"), "\x81\x30\x84\x38"}},
        {"\n\n", {"\n", "\n", ""}},
    };
    for (const auto& c : cases) {
        t.put(c.text);
        EXPECT_EQ(t.lines(), c.lines) << gbktoutf8(c.text, badbytes::drop);
        EXPECT_EQ(t.e.linestart(t.e.linecount()), t.e.length());
    }
}

TEST(editorlayout, marksEveryByte) {
    editorprogram t;
    t.put("a" + g("中") + "\t\r\n\x81\x30\x84\x38");
    std::vector<int> attrs;
    for (int32_t p = 0; p < 10; p++) attrs.push_back(t.e.text.attr(p));
    EXPECT_EQ(attrs, (std::vector<int>{0, 0x04, 0x08, 0x10, 0, 0x20, 0x04, 0x08, 0x08, 0x08}));
}

TEST(editorlayout, aShorterTextKeepsNoMarksOfTheLongerOne) {
    editorprogram t;
    // Ends on a lone lead byte, which marks the spare byte after the text.
    const std::string longer = g("中文中文中") + "\xB7";
    struct {
        std::string text;
        std::vector<int> marks;
    } cases[] = {
        {longer, {4, 8, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8, 0, 0}},
        {"abc", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {g("中") + "\t", {4, 8, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        t.put(longer);
        t.put(c.text);
        std::vector<int> marks;
        for (int32_t p = 0; p < 14; p++) marks.push_back(t.e.text.attr(p));
        EXPECT_EQ(marks, c.marks) << gbktoutf8(c.text, badbytes::drop);
    }
}

TEST(editorlayout, aNarrowViewNeverHangs) {
    // 60 pixels: 60 / 25 - 1 = 1 column; lines may be empty.
    editorprogram t(60, 383);
    ASSERT_EQ(t.e.columns, 1);
    t.put("ab" + g("中") + "\t1");
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"", "a", "b", g("中"), "\t", "1"}));
    t.e.movecursorto(5, 0);
    EXPECT_EQ(t.e.column, 0);
}

// --- cursor -------------------------------------------------------------------

TEST(editorcursor, movecursortoLandsOnCharactersAndLineEnds) {
    editorprogram t;
    struct {
        std::string text;
        int32_t col, line;
        int32_t cursor, column;
    } cases[] = {
        {"a" + g("中") + "b", 2, 0, 1, 1},  // second byte: back to the first
        {"ab\r\ncd", 2, 0, 2, 2},           // on a CR: the line's end
        {"ab\r\ncd", 3, 0, 2, 2},           // on the LF: back to its CR
        {"ab\r\ncd", 9, 0, 2, 2},           // past a line's end: its break
        {"abc", 10, 0, 3, 3},               // past the last line's end: the end
        {"ab\r\ncd", 1, 5, 5, 1},           // line limited to the last
        {"ab\r\n", 0, 1, 4, 0},             // the empty last line
    };
    for (const auto& c : cases) {
        t.put(c.text);
        t.e.movecursorto(c.col, c.line);
        EXPECT_EQ(t.e.cursor, c.cursor) << c.text;
        EXPECT_EQ(t.e.column, c.column) << c.text;
    }
    t.put("");
    t.e.movecursorto(5, 5);
    EXPECT_EQ(t.e.line, 0);
    EXPECT_EQ(t.e.column, 0);
}

TEST(editorcursor, locateWorksOutLineAndColumn) {
    editorprogram t;
    t.put("ab\r\nxyz");
    t.e.locate(7);
    EXPECT_EQ(t.e.line, 1);
    EXPECT_EQ(t.e.column, 3);
    t.e.locate(3);  // a LF after a CR: the CR
    EXPECT_EQ(t.e.cursor, 2);
    EXPECT_EQ(t.e.line, 0);
    EXPECT_EQ(t.e.column, 2);
    t.put("ab\r\n");
    t.e.locate(4);
    EXPECT_EQ(t.e.line, 1);
    EXPECT_EQ(t.e.column, 0);
}

TEST(editorcursor, arrowsStepOverCharactersAndLineBreaks) {
    editorprogram t;
    // The cursor after each of n presses of the key.
    auto presses = [&](int32_t key, int n) {
        std::vector<int32_t> at;
        for (int i = 0; i < n; i++) {
            t.key(key);
            at.push_back(t.e.cursor);
        }
        return at;
    };
    t.put("a" + g("中") + "\r\nb");
    // The line's end is its CR.
    EXPECT_EQ(presses(vkright, 5), (std::vector<int32_t>{1, 3, 5, 6, 6}));
    EXPECT_EQ(presses(vkleft, 5), (std::vector<int32_t>{5, 3, 1, 0, 0}));
    // A GBK character whose second byte is below 0x80 is one step too.
    t.put("\x81\x40z");
    t.key(vkright);
    EXPECT_EQ(t.e.cursor, 2);
    t.key(vkleft);
    EXPECT_EQ(t.e.cursor, 0);
    // So is a four-byte one (©, then 😀), and End and Home go past them.
    t.put(
        "a\x81\x30\x84\x38\x94\x39\xFC\x36"
        "b");
    EXPECT_EQ(presses(vkright, 4), (std::vector<int32_t>{1, 5, 9, 10}));
    EXPECT_EQ(presses(vkleft, 4), (std::vector<int32_t>{9, 5, 1, 0}));
    t.key(vkend);
    EXPECT_EQ(t.e.cursor, 10);
    t.key(vkhome);
    EXPECT_EQ(t.e.cursor, 0);
    // Up and Down onto a four-byte character land on its first byte.
    t.put(
        "abcd\r\na\x81\x30\x84\x38"
        "b");
    t.at(3);
    t.key(vkdown);
    EXPECT_EQ(t.e.cursor, 7);
}

TEST(editorcursor, upOnTheFirstLineAndDownOnTheLastDoNotRedraw) {
    editorprogram t;
    t.put("ab\r\ncd");
    t.p.window().status.showstatus("x");
    t.key(vkup);
    EXPECT_EQ(t.status(), "x");
    t.at(5);
    t.key(vkdown);
    EXPECT_EQ(t.status(), "x");
    t.key(vkup);
    EXPECT_EQ(t.e.line, 0);
    EXPECT_EQ(t.status(), "当前1行,2列,共6字节,共2行");
}

TEST(editorcursor, homeAndEnd) {
    editorprogram t;
    t.put("abc\r\nde");
    t.at(1);
    t.key(vkend);
    EXPECT_EQ(t.e.cursor, 3);  // the CR of the break
    t.key(vkhome);
    EXPECT_EQ(t.e.cursor, 0);
    t.at(6);
    t.key(vkend);
    EXPECT_EQ(t.e.cursor, 7);  // the last line's end, after its last character
    // Typed after End, a character goes last.
    t.put("");
    t.type("123");
    t.key(vkhome);
    t.key(vkend);
    t.type("9");
    EXPECT_EQ(t.text(), "1239");
}

// However the cursor reaches a line's end, it stands before the whole line
// break: Backspace takes the character before it, typing goes in front of
// it, and the status line counts the bytes the text holds.
TEST(editorcursor, everyWayToALineEndStandsBeforeTheBreak) {
    editorprogram t;  // 7 columns, lines 62 pixels high
    struct {
        const char* how;
        int32_t start;
        std::function<void(editorprogram&)> move;
    } cases[] = {
        {"Up onto a shorter line", 14, [](editorprogram& t) { t.key(vkup); }},
        {"Down onto a shorter line", 3, [](editorprogram& t) { t.key(vkdown); }},
        {"End", 6, [](editorprogram& t) { t.key(vkend); }},
        {"Right from the last character", 7, [](editorprogram& t) { t.key(vkright); }},
        {"Left from the next line", 10, [](editorprogram& t) { t.key(vkleft); }},
        {"a click past the end", 0, [](editorprogram& t) { t.send(evclick, 140, 187 + 70, 1); }},
        {"Page Down", 3, [](editorprogram& t) { t.key(vkpagedown); }},
    };
    for (const auto& c : cases) {
        t.put("wxyz\r\nab\r\nwxyz\r\nw\r\nw\r\nw");  // lines 0 .. 5
        t.at(c.start);
        c.move(t);
        ASSERT_LT(t.e.cursor, t.e.length()) << c.how;
        EXPECT_NE(t.e.text[t.e.cursor], '\n') << c.how;
        int32_t at = t.e.cursor;
        t.send(evchar, bytebackspace);
        EXPECT_EQ(t.e.cursor, at - 1) << c.how;
        EXPECT_EQ(t.text().substr(at - 1, 2), "\r\n") << c.how;
        EXPECT_NE(t.status().find("共" + std::to_string(t.e.length()) + "字节"), std::string::npos)
            << c.how;
        t.type("k");
        EXPECT_EQ(t.text().substr(at - 1, 3), "k\r\n") << c.how;
    }
    // At a line's start Backspace takes the whole break, joining the lines.
    t.put("ab\r\ncd");
    t.at(4);
    t.send(evchar, bytebackspace);
    EXPECT_EQ(t.text(), "abcd");
    EXPECT_EQ(t.e.cursor, 2);
}

// --- editing ------------------------------------------------------------------

TEST(editorediting, typingRepairsTheLineBreakAtTheCursor) {
    editorprogram t;
    struct {
        std::string text;
        int32_t cursor;
        std::string after;
        int32_t cursorafter;
    } cases[] = {
        // At a line's end: before its CR, and the cursor just after the
        // new character, on the CR.
        {"ab\r\ncd", 3, "abx\r\ncd", 3},
        {"ab\ncd", 2, "abx\r\ncd", 3},        // a LF without CR gets
                                              // one
        {"ab\r\r\r\ncd", 5, "abx\r\ncd", 3},  // a run of CRs shrinks to one
        {"\ncd", 0, "x\r\ncd", 1},
        {"ab", 2, "abx", 3},
        {"ab", 1, "axb", 2},
    };
    for (const auto& c : cases) {
        t.put(c.text);
        t.at(c.cursor);
        t.type("x");
        EXPECT_EQ(t.text(), c.after) << c.text;
        EXPECT_EQ(t.e.cursor, c.cursorafter) << c.text;
    }
}

TEST(editorediting, enterInsertsALineBreak) {
    editorprogram t;
    struct {
        std::string text;
        int32_t cursor;
        std::string after;
        int32_t cursorafter, line;
    } cases[] = {
        {"ab", 2, "ab\r\n", 4, 1},
        {"abcd", 2, "ab\r\ncd", 4, 1},
        {"ab\r\ncd", 2, "ab\r\n\r\ncd", 4, 1},  // on the old CR: end of the new empty line
    };
    for (const auto& c : cases) {
        t.put(c.text);
        t.at(c.cursor);
        EXPECT_TRUE(t.key(vkenter));  // Enter is claimed
        EXPECT_EQ(t.text(), c.after) << c.text;
        EXPECT_EQ(t.e.cursor, c.cursorafter) << c.text;
        EXPECT_EQ(t.e.line, c.line) << c.text;
    }
}

TEST(editorediting, enterAtTheEndScrollsWhenTheCursorLeavesTheView) {
    editorprogram t;  // 3 visible lines
    t.put("a\r\nb\r\nc");
    t.at(7);
    t.key(vkenter);
    EXPECT_EQ(t.e.line, 3);
    EXPECT_EQ(t.e.firstline, 1);
    EXPECT_EQ(t.lines().back(), "");
}

TEST(editorediting, backspaceAndDeleteAcrossLineBreaks) {
    editorprogram t;
    const int backspace = 8;
    struct {
        std::string text;
        int32_t cursor, anchor;
        int op;  // 8 Backspace, else the Delete key
        std::string after;
        int32_t cursorafter;
    } cases[] = {
        {"ab\r\ncd", 4, 4, backspace, "abcd", 2},     // joins with the line before
        {"ab\r\ncd", 2, 2, vkdelete, "abcd", 2},      // at the line's end: joins the lines
        {"ab\r\ncd", 2, 2, backspace, "a\r\ncd", 1},  // the character before the break
        {"ab\ncd", 3, 3, backspace, "abcd", 2},       // a LF without CR goes alone
        {"\ncd", 1, 1, backspace, "cd", 0},
        {"\r\nab", 0, 0, backspace, "\r\nab", 0},  // held at the text's start
        {"\r\nab", 2, 2, backspace, "ab", 0},
        {"a" + g("中") + "b", 3, 3, backspace, "ab", 1},
        {"a" + g("中") + "b", 0, 0, vkdelete, g("中") + "b", 0},
        {"a" + g("中") + "b", 1, 1, vkdelete, "ab", 1},
        {"abcdef", 3, 1, backspace, "aef", 1},  // the selection, both ends in
        {"abcdef", 1, 3, vkdelete, "aef", 1},
        {"ab\r\ncd", 2, 4, vkdelete, "abd", 2},  // from a line's end: the break too
        {"abc", 3, 3, vkdelete, "abc", 3},       // nothing at the end
        {"a\x81\x40"
         "b",
         3, 3, backspace, "ab", 1},  // GBK with a low second byte
        {"\x81\x40"
         "b",
         0, 0, vkdelete, "b", 0},
        // A four-byte character (©) goes whole, alone or at a selection's end.
        {"a\x81\x30\x84\x38"
         "b",
         5, 5, backspace, "ab", 1},
        {"a\x81\x30\x84\x38"
         "b",
         1, 1, vkdelete, "ab", 1},
        {"a\x81\x30\x84\x38"
         "b",
         0, 1, vkdelete, "b", 0},
        {"a\x81\x30\x84\x38"
         "b",
         5, 1, backspace, "a", 1},
    };
    for (const auto& c : cases) {
        t.put(c.text);
        t.at(c.cursor, c.anchor);
        if (c.op == backspace)
            t.send(evchar, backspace);
        else
            t.key(c.op);
        EXPECT_EQ(t.text(), c.after) << gbktoutf8(c.text, badbytes::drop) << " op " << c.op;
        EXPECT_EQ(t.e.cursor, c.cursorafter) << gbktoutf8(c.text, badbytes::drop) << " op " << c.op;
    }
}

TEST(editorediting, twoByteCharactersArriveAsTwoEvents) {
    editorprogram t;
    t.send(evchar, -42);  // 0xD6, sign-widened as the input method sends it
    EXPECT_EQ(t.e.length(), 0);
    t.send(evchar, 0xD0);
    EXPECT_EQ(t.text(), g("中"));
    t.send(evchar, 0xD6);
    t.send(evchar, 'a');  // drops the lead byte
    EXPECT_EQ(t.text(), g("中") + "a");
    t.send(evchar, 13);  // CR typed: nothing
    t.send(evchar, 9);   // TAB: inserted
    EXPECT_EQ(t.text(), g("中") + "a\t");
    EXPECT_EQ(t.status(), "当前1行,5列,共4字节,共1行");
    // A four-byte character in four events, counted as two columns; bytes
    // that make none leave their lead byte out.
    t.put("");
    for (uint8_t b : std::string("\x81\x30\x84\x38"
                                 "a"))
        t.send(evchar, int32_t(int8_t(b)));
    EXPECT_EQ(t.text(),
              "\x81\x30\x84\x38"
              "a");
    EXPECT_EQ(t.status(), "当前1行,4列,共5字节,共1行");
    for (uint8_t b : std::string("\x81"
                                 "1x\x82"
                                 "2\xD6\xD0"))
        t.send(evchar, int32_t(int8_t(b)));
    EXPECT_EQ(t.text(),
              "\x81\x30\x84\x38"
              "a1x2" +
                  g("中"));
}

// Ctrl with a letter that has no command, Escape (also in English mode and
// while a flight runs), Ctrl+J and DEL type nothing in any input mode; the
// text stays what was typed around them.
TEST(editorediting, controlBytesWithoutAMeaningNeverEnterTheText) {
    editorprogram t;
    amybitmapwin& w = t.p.window();
    pyinput& in = *static_cast<pyinput*>(w.input);
    in.fullwidth = false;
    auto tap = [&](const char* name, uint32_t typed) {
        t.p.plat.keys.press(w, findkey(name), -1, typed);
        t.p.plat.keys.release(findkey(name), -1);
    };
    for (int32_t mode : {modeenglish, modepinyin, modewubi}) {
        t.put("");
        in.mode = mode;
        tap("1", '1');
        t.p.plat.keys.press(w, findkey("CtrlL"), -1, 0);
        for (const char* letter : {"B", "D", "F", "G", "J", "K", "L", "M", "P", "R", "T", "U"})
            tap(letter, 0);
        t.p.plat.keys.release(findkey("CtrlL"), -1);
        tap("Escape", 0);
        tap("2", '2');
        EXPECT_EQ(t.text(), "12") << mode;
    }
    // The bytes themselves, as any source might send them.
    t.put("ab");
    t.at(1);
    for (int32_t b :
         {0, 2, 4, 5, 6, 7, 10, 11, 12, 14, 15, 16, 17, 18, 20, 21, 23, 27, 28, 29, 30, 31, 0x7F})
        t.send(evchar, b);
    EXPECT_EQ(t.text(), "ab");
    t.send(evchar, 9);
    EXPECT_EQ(t.text(), "a\tb");
}

TEST(editorediting, leftShiftSelectsAndCopyTakesTheSelection) {
    editorprogram t;
    t.put("abcd");
    const keydef* shift = findkey("ShiftL");
    t.p.plat.keys.press(t.p.window(), shift, -1, 0);
    t.key(vkright);
    t.key(vkright);
    t.p.plat.keys.release(shift, -1);
    EXPECT_EQ(t.e.anchor, 0);
    EXPECT_EQ(t.e.cursor, 2);
    // Bars under a, b and c; none under d.
    int32_t bary = t.e.charheight - 2;
    for (int32_t col = 0; col < 4; col++)
        EXPECT_EQ(t.pixel(col * 25 + 12, bary) >> 24 == blendmarker, col < 3) << col;
    t.send(evchar, 3);  // Ctrl+C
    EXPECT_EQ(t.p.plat.clipboard, "abc");
    // The next key without Shift collapses the selection.
    t.key(vkright);
    EXPECT_EQ(t.e.anchor, t.e.cursor);
}

TEST(editorediting, pageUpAndDownKeepTheScreenRow) {
    editorprogram t;  // 3 visible lines
    std::string s;
    for (int i = 0; i < 10; i++) s += std::string(1, char('0' + i)) + "\r\n";
    t.put(s);  // 11 lines
    t.at(3);   // line 1
    t.key(vkpagedown);
    EXPECT_EQ(t.e.firstline, 3);
    EXPECT_EQ(t.e.line, 4);
    t.e.firstline = 8;  // the last line in view
    t.at(30);
    t.key(vkpagedown);
    EXPECT_EQ(t.e.firstline, 8);
    EXPECT_EQ(t.e.line, 10);
    t.e.firstline = 2;  // below visiblelines: to the top, same screen row
    t.at(14);           // line 4, screen row 2
    t.key(vkpageup);
    EXPECT_EQ(t.e.firstline, 0);
    EXPECT_EQ(t.e.line, 2);
}

// --- mouse --------------------------------------------------------------------

TEST(editormouse, clicksPlaceTheCursorAndTheStripScrolls) {
    editorprogram t;
    std::string s;
    for (int i = 0; i < 10; i++) s += "ab\r\n";
    t.put(s);  // 11 lines, 3 visible; height 196, strip x > 150
    t.at(1);
    struct {
        int32_t y;
        int32_t firstline;
    } strip[] = {{10, 0}, {98, 5}, {190, 10}};
    for (const auto& c : strip) {
        t.e.firstline = 3;
        EXPECT_TRUE(t.send(evclick, 160, 187 + c.y, 1));
        EXPECT_EQ(t.e.firstline, c.firstline) << c.y;
        EXPECT_EQ(t.e.cursor, 1);  // never moves the cursor
    }
    // Text and a click in it: column 1 of screen row 1.
    t.e.firstline = 0;
    EXPECT_FALSE(t.send(evclick, 30, 187 + 70, 1));
    EXPECT_EQ(t.e.cursor, 5);
    // Outside the editor: claimed, nothing moves.
    EXPECT_TRUE(t.send(evclick, 30, 150, 1));
    EXPECT_EQ(t.e.cursor, 5);
    // Below the last line, right of its text: the end of the last line.
    t.put("ab\r\ncd");
    t.send(evclick, 120, 187 + 62 * 2 + 5, 1);
    EXPECT_EQ(t.e.cursor, 6);
}

TEST(editormouse, dragSelectsAfterTheFirstTenMoves) {
    editorprogram t;
    t.put("abcdef");
    t.send(evclick, 5, 190, 1);
    for (int i = 0; i < 10; i++) t.send(evmove, 80, 190, 1);
    EXPECT_EQ(t.e.cursor, 0);  // ignored
    t.send(evmove, 80, 190, 0);
    EXPECT_EQ(t.e.cursor, 0);  // no button held
    t.send(evmove, 80, 190, 1);
    EXPECT_EQ(t.e.cursor, 3);
    EXPECT_EQ(t.e.anchor, 0);
    EXPECT_TRUE(t.send(evmove, 80, 20, 1));  // outside: claimed
}

// Clicks and drags at coordinates far off the window (the int32 limits):
// outside clicks are claimed and move nothing; far right is the strip and
// scrolls to an end; nothing overflows.
TEST(editormouse, farCoordinatesAreOutsideOrInTheStrip) {
    editorprogram t;
    std::string s;
    for (int i = 0; i < 10; i++) s += "ab\r\n";
    t.put(s);
    t.at(1);
    struct {
        int32_t x, y;
        int32_t firstline;  // after the click, from 3
    } cases[] = {
        {INT32_MIN, INT32_MIN, 3}, {INT32_MIN, 190, 3},       {30, INT32_MIN, 3},
        {30, INT32_MAX, 3},        {INT32_MAX, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 10},
    };
    for (const auto& c : cases) {
        t.e.firstline = 3;
        EXPECT_TRUE(t.send(evclick, c.x, c.y, 1)) << c.x << "," << c.y;
        EXPECT_EQ(t.e.firstline, c.firstline) << c.x << "," << c.y;
        EXPECT_EQ(t.e.cursor, 1);
        t.e.moveskip = 0;
        t.send(evmove, c.x, c.y, 1);
        EXPECT_EQ(t.e.cursor, 1);
    }
}

TEST(editormouse, aLowCanvasMakesTheEditorDeaf) {
    editorprogram t(200, 299);
    EXPECT_FALSE(t.e.active);
    t.type("ab");
    EXPECT_FALSE(t.key(vkenter));
    EXPECT_FALSE(t.send(evclick, 160, 200, 1));
    EXPECT_EQ(t.e.length(), 0);
}

// --- drawing ------------------------------------------------------------------

TEST(editordraw, barsAndEndBlock) {
    // Size 8: columns 4 pixels, characters 8 high, lines 10 apart.
    editorprogram t(60, 300, 8);
    t.put(" \t");
    t.e.cursor = 2;
    t.e.anchor = 0;
    t.e.selecting = true;
    t.e.draw();
    // . white face, R red end block, B bar on white, P bar on red.
    const char* picture[] = {
        "....................RRRRR...", "....................RRRRR...",
        "....................RRRRR...", "....................RRRRR...",
        "BBBBBBBBBBBBBBBBBBBBPPPPP...", "BBBBBBBBBBBBBBBBBBBBPPPPP...",
        "BBBBBBBBBBBBBBBBBBBBPPPPP...", "BBBBBBBBBBBBBBBBBBBBPPPPP...",
        "BBBBBBBBBBBBBBBBBBBBPPPPP...", "............................",
    };
    for (int32_t y = 0; y < 10; y++)
        for (int32_t x = 0; x < 28; x++) {
            char c = picture[y][x];
            uint32_t want = c == '.'   ? colourwhite
                            : c == 'R' ? colourred
                            : c == 'B' ? onwhite(editorbar)
                                       : onred(editorbar);
            EXPECT_EQ(t.pixel(x, y), want) << x << "," << y;
        }
}

TEST(editordraw, lineBreaksShowARedSlashAndCharactersAreBlack) {
    for (int32_t font : {0, 1}) {
        editorprogram t;
        t.p.window().set.fontnumber = font;
        t.put(g("一") + "\r\n");
        t.at(4);
        t.e.draw();
        // Row 0: the character in cell 0 .. 50 in black (no red strokes),
        // the slash from column 2 in red (the CR takes no room on screen).
        int black = 0, red = 0, other = 0;
        for (int32_t y = 0; y < 50; y++)
            for (int32_t x = 0; x < 100; x++) {
                uint32_t px = t.pixel(x, y);
                if (px == colourblack && x < 50)
                    black++;
                else if (px == colourred && x >= 50)
                    red++;
                else if (px == colourred)
                    other++;
                else if (px != colourwhite && px != colourblack)
                    other++;
            }
        EXPECT_GT(black, 0) << font;
        EXPECT_GT(red, 0) << font;
        EXPECT_EQ(other, 0) << font;
        // Row 1: the end block with the cursor bar on it.
        EXPECT_EQ(t.pixel(10, 62 + 5), colourred);
        EXPECT_EQ(t.pixel(10, 62 + 40), onred(editorbar));
        EXPECT_EQ(t.status(), "当前2行,1列,共4字节,共2行");
    }
}

TEST(editordraw, ideographicSpaceDrawsNothingAndTakesATwoByteCell) {
    // A1A1 has no glyph: its 50-pixel cell stays white in every style, the
    // character after it is drawn in the next cell, and the cursor steps
    // over its two bytes at once.
    for (int32_t font : {0, 1, 3}) {
        editorprogram t;
        t.p.window().set.fontnumber = font;
        t.put(g("\u3000一"));
        ASSERT_EQ(t.text(), "\xa1\xa1\xd2\xbb");
        t.at(4);
        t.e.draw();
        int first = 0, second = 0;
        for (int32_t y = 0; y < 50; y++)
            for (int32_t x = 0; x < 100; x++)
                if (t.pixel(x, y) == colourblack) (x < 50 ? first : second)++;
        EXPECT_EQ(first, 0) << font;
        EXPECT_GT(second, 0) << font;
        t.at(0);
        t.key(vkright);
        EXPECT_EQ(t.e.cursor, 2) << font;
    }
}

TEST(editordraw, scrollThumbFollowsFirstLine) {
    editorprogram t;  // thumb at x 175 .. 200
    std::string s;
    for (int i = 0; i < 10; i++) s += "a\r\n";
    t.put(s);  // 11 lines, 3 visible
    t.e.firstline = 4;
    t.e.draw();
    int32_t y = int32_t(196 * (4.0 / 8.0));  // 98
    EXPECT_EQ(t.pixel(180, y - 15), onwhite(editorthumb));
    EXPECT_EQ(t.pixel(180, y + 62), onwhite(editorthumb));
    EXPECT_EQ(t.pixel(180, y - 16), colourwhite);
    EXPECT_EQ(t.pixel(180, y + 63), colourwhite);
}

// --- capacities ---------------------------------------------------------------

TEST(editorcapacity, typingStopsAtTheTextCapacity) {
    editorprogram t(4000, 383);
    const int32_t full = 100000;
    t.e.text.setcapacity(full);
    t.put(std::string(full - 1, '1'));
    t.at(full - 1);
    t.send(evchar, 0xD6);
    t.send(evchar, 0xD0);  // two bytes: no room
    EXPECT_EQ(t.e.length(), full - 1);
    EXPECT_EQ(t.status(), "内容已满，不能再加");
    t.type("a");
    EXPECT_EQ(t.e.length(), full);
    t.type("b\n");
    EXPECT_EQ(t.e.length(), full);
    EXPECT_EQ(t.status(), "内容已满，不能再加");
    EXPECT_EQ(t.e.text[full], 0);
}

// A text of a million bytes lays out, shows and stays editable at every
// width and size: down to no usable column at all, where every byte is a
// display line of its own.
TEST(editorcapacity, aLongTextLaysOutAndStaysEditableAtEveryWidth) {
    const int32_t big = 1000000;
    struct {
        int32_t width, size;
    } cases[] = {
        {200, 50},    // 7 columns
        {200, 400},   // none: a line per byte
        {1280, 300},  // the start-up size
        {4000, 50},
    };
    std::string line = "ab" + g("中") + "\t1 ";
    std::string s;
    while (s.size() + line.size() + 2 <= size_t(big - 4)) s += line + "\r\n";
    for (const auto& c : cases) {
        editorprogram t(c.width, 383, c.size);
        t.put(s);
        EXPECT_EQ(t.e.linestart(t.e.linecount()), t.e.length());
        t.at(t.e.length());
        t.type("xy");
        EXPECT_TRUE(t.text() == s + "xy") << c.width << " " << c.size;  // no diff of megabytes
        t.send(evchar, 8);
        t.key(vkenter);
        EXPECT_TRUE(t.text() == s + "x\r\n");
        EXPECT_EQ(t.e.cursor, t.e.length());
        EXPECT_EQ(t.e.line, t.e.linecount() - 1);
    }
    // A million line breaks, and of bytes at no column.
    editorprogram t(200, 383, 400);
    t.put(std::string(big, '\n'));
    EXPECT_EQ(t.e.linecount(), big + 1);
    t.put(std::string(big, '1'));
    EXPECT_EQ(t.e.linestart(t.e.linecount()), big);
}

// A text loaded at a small size keeps every line reachable after "大小"
// makes the characters large.
TEST(editorcapacity, aLargerSizeAfterLoadingKeepsEveryLine) {
    editorprogram t(200, 383, 50);
    std::string s(900000, '1');
    t.put(s);  // 150,000 display lines
    t.p.window().set.charsize = 400;
    t.e.relayout();  // no usable column: 900,001 lines
    EXPECT_EQ(t.e.linecount(), 900001);
    t.at(t.e.length());
    t.type("x");
    EXPECT_EQ(t.e.length(), 900001);
    EXPECT_EQ(t.e.line, t.e.linecount() - 1);
}
