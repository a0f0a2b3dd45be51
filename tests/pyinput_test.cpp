#include "ime/pyinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard.h"
#include "editor/editview.h"
#include "font/gbk.h"
#include "testprogram.h"

namespace {

// Hears every event the canvas window offers its views, ahead of them all,
// and claims none.
struct recorder final : amyview {
    std::string bytes;             // low bytes of the evchar events
    std::vector<int32_t> chars;    // their a arguments as sent
    std::vector<int32_t> repeats;  // their c arguments
    int32_t clicks = 0;
    bool onevent(int32_t type, int32_t a, int32_t, int32_t c, int32_t, int32_t) override {
        if (type == evchar) {
            bytes += char(a & 0xFF);
            chars.push_back(a);
            repeats.push_back(c);
        }
        if (type == evclick) clicks++;
        return false;
    }
    void draw() override {}
};

// Puts v ahead of every registered view.
void listenfirst(amybitmapwin& w, amyview* v) {
    for (int32_t i = w.viewcount; i > 0; i--) w.views[i] = w.views[i - 1];
    w.views[0] = v;
    w.viewcount++;
}

// Unit of the input line's labels after the first draw at 1280 pixels:
// selector1 starts at 1280 / 5 = 256, so the unit is 25.
constexpr int32_t modelabelx = 20;
constexpr int32_t widthlabelx = 80;
constexpr int32_t labely = 150;

struct imetest : ::testing::Test {
    testprogram p{1280, 800};
    recorder heard;
    pyinput& in = *static_cast<pyinput*>(p.window().input);

    imetest() { listenfirst(p.window(), &heard); }
    void type(const std::string& s) {
        for (unsigned char c : s) p.window().onchar(c, 1, 0);
    }
    void typeutf8(const std::string& s) { type(utf8togbk(s, badbytes::drop)); }
    // What reached the views, as UTF-8, and forget it.
    std::string sent() {
        std::string s = gbktoutf8(heard.bytes, badbytes::drop);
        heard.bytes.clear();
        return s;
    }
    std::string sentbytes() {
        std::string s = heard.bytes;
        heard.bytes.clear();
        return s;
    }
    // Modes by clicks on the mode label.
    void setmode(int32_t m) {
        for (int i = 0; i < 3 && in.mode != m; i++) p.window().onlbuttondown(1, modelabelx, labely);
        ASSERT_EQ(in.mode, m);
    }
    void rightshift(int16_t ctrl = 0) { p.window().onkeydown(16, 1, 0x36, ctrl); }
};

// The candidate texts of a selector, as UTF-8.
std::vector<std::string> items(const digiselview& s) {
    std::vector<std::string> v;
    for (int32_t d = s.first; d <= s.last; d++)
        v.push_back(gbktoutf8(std::string(s.item(d), size_t(s.itemlengths[d])), badbytes::drop));
    return v;
}

// The characters of the candidate texts, the ASCII hints left out.
std::string characters(const digiselview& s) {
    std::string all;
    for (int32_t d = s.first; d <= s.last; d++)
        for (int32_t i = 0; i < s.itemlengths[d] && (unsigned char)s.item(d)[i] >= 0x80; i++)
            all += s.item(d)[i];
    return gbktoutf8(all, badbytes::drop);
}

using strings = std::vector<std::string>;

}  // namespace

TEST_F(imetest, startsInWubiWithFullWidthAndFollowsTheWidth) {
    EXPECT_EQ(in.mode, modewubi);
    EXPECT_TRUE(in.fullwidth);
    EXPECT_EQ(in.unit, 25);
    // Until the first size change the line covers rows 129 .. 183, the
    // selectors 125 .. 187.
    EXPECT_EQ(in.port.top, 129);
    EXPECT_EQ(in.port.bottom, 183);
    EXPECT_EQ(in.port.right, 1280);
    EXPECT_EQ(in.selector1.port.left, 256);
    EXPECT_EQ(in.selector1.port.right, 767);
    EXPECT_EQ(in.selector2.port.left, 768);
    EXPECT_EQ(in.selector2.port.right, 1280);
    EXPECT_EQ(in.selector1.port.top, 125);
    EXPECT_EQ(std::string(in.selector1.text), "012345");
    EXPECT_EQ(std::string(in.selector2.text), "6789");
    // Drawn: a white face inside the line, left of the selectors.
    EXPECT_EQ(p.pixel(200, 170) & 0xFFFFFF, 0xFFFFFFu);
    p.dialog.onsize(1001, 700);
    EXPECT_EQ(in.port.top, 125);
    EXPECT_EQ(in.port.bottom, 187);
    EXPECT_EQ(in.port.right, 1001);
    EXPECT_EQ(in.selector1.port.left, 200);
    EXPECT_EQ(in.selector1.port.right, 599);  // 200 + 801 / 2 - 1
    EXPECT_EQ(in.selector2.port.left, 600);
    EXPECT_EQ(in.selector2.port.right, 1001);
    EXPECT_EQ(in.selector2.cellwidth, 25);
    EXPECT_EQ(in.unit, 20);
    EXPECT_EQ(p.pixel(150, 170) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(imetest, wubiOffersTheExactCodeThenLongerCodes) {
    type("khk");
    EXPECT_EQ(std::string(in.composition), "khk");
    EXPECT_TRUE(in.candidatesshown);
    EXPECT_EQ(items(in.selector1), (strings{"中khk ", "", "", "", "", ""}));
    EXPECT_EQ(items(in.selector2), (strings{"跟踪khkh ", "路口khkk ", "踊跃khkh ", "跳跃khkh "}));
    EXPECT_EQ(sent(), "");
    // Space picks candidate 0: the two bytes of 中 only, sign-widened.
    type(" ");
    EXPECT_EQ(heard.chars, (std::vector<int32_t>{int8_t(0xD6), int8_t(0xD0)}));
    EXPECT_EQ(sent(), "中");
    EXPECT_EQ(std::string(in.composition), "");
    EXPECT_FALSE(in.candidatesshown);
    EXPECT_EQ(std::string(in.selector1.text), "012345");
    EXPECT_EQ(std::string(in.selector2.text), "6789");
    // A digit then picks nothing: it is passed on in full width.
    type("7");
    EXPECT_EQ(sent(), "７");
}

TEST_F(imetest, wubiDigitsPickAmongBothSelectors) {
    type("khk7");
    EXPECT_EQ(sent(), "路口");
    type("khkh");  // three entries: shown, not committed
    EXPECT_EQ(items(in.selector1), (strings{"跟踪khkh ", "踊跃khkh ", "跳跃khkh ", "", "", ""}));
    EXPECT_EQ(sent(), "");
    type("2");
    EXPECT_EQ(sent(), "跳跃");
    // A digit without a candidate sends nothing and ends the composition.
    type("khk3");
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(std::string(in.composition), "");
    EXPECT_FALSE(in.candidatesshown);
}

TEST_F(imetest, wubiCommitsAUniqueFourLetterCodeAtOnce) {
    type("kha");
    EXPECT_EQ(sent(), "");
    type("a");
    EXPECT_EQ(sent(), "中式");
    EXPECT_EQ(std::string(in.composition), "");
    EXPECT_FALSE(in.candidatesshown);
    // The next letter starts afresh.
    type("k");
    EXPECT_EQ(std::string(in.composition), "k");
}

// What the composition cannot take comes after it: a full composition, a
// capital, punctuation or any other character commits the first candidate
// on show (the letters as typed where there is none), then goes on: a
// letter starts the next composition, anything else is passed on. Control
// bytes leave the composition alone; digits pick.
TEST_F(imetest, aCharacterTheCompositionCannotTakeCommitsItFirst) {
    struct {
        int32_t mode;
        const char* typed;
        const char* sent;
        const char* left;  // the composition after it
    } cases[] = {
        {modewubi, "gdrn!", "天气！", ""},
        {modewubi, "khkQ", "中", "Q"},  // a capital: temporary English
        {modewubi, "khk'", "中‘", ""},
        {modewubi, "khk\xb0\xa1", "中啊", ""},  // a character typed whole
        {modewubi, "gdrntv", "天气", "tv"},     // no code is longer than four letters
        {modewubi, "khkhk", "跟踪", "k"},
        {modewubi, "zzzzy", "zzzz", "y"},  // no candidate: the letters as typed
        {modewubi, "khk\x02", "\x02", "khk"},
        {modepinyin, "shi=", "是＝", ""},
        {modepinyin, "zhong;", "中；", ""},
        {modepinyin, "zhongQ", "中", "Q"},
        {modepinyin, "i?", "i？", ""},  // no syllable begins with i
    };
    for (const auto& c : cases) {
        type("\x1b");
        setmode(c.mode);
        type(c.typed);
        EXPECT_EQ(sent(), c.sent) << c.typed;
        EXPECT_EQ(std::string(in.composition), c.left) << c.typed;
    }
    // Seven Pinyin letters begin no syllable: a phrase composition, which
    // takes an eighth letter and more.
    setmode(modepinyin);
    type(
        "\x1b"
        "zhuangz");
    EXPECT_EQ(std::string(in.composition), "zhuangz");
    type("h");
    EXPECT_EQ(std::string(in.composition), "zhuangzh");
    EXPECT_EQ(sent(), "");
}

TEST_F(imetest, pinyinPagesForwardAndBackWithWordSuggestions) {
    setmode(modepinyin);
    type("zhong");
    EXPECT_EQ(characters(in.selector1), "中种重钟仲众");
    EXPECT_EQ(items(in.selector1)[0], "中khk  ");  // the Wubi code, padded to five
    EXPECT_EQ(items(in.selector2), (strings{"中", "中草药", "中共党员", "中世纪"}));
    type(".");
    EXPECT_EQ(characters(in.selector1), "忠终肿冢衷盅");
    EXPECT_EQ(characters(in.selector2), "肿肿大肿胀肿块");
    type(",");
    EXPECT_EQ(characters(in.selector1), "中种重钟仲众");
    EXPECT_EQ(characters(in.selector2), "中中草药中共党员中世纪");
    type(",");  // the first page stays
    EXPECT_EQ(characters(in.selector1), "中种重钟仲众");
    type("..");
    EXPECT_EQ(characters(in.selector1), "锺踵夂螽舯忪");
    EXPECT_EQ(characters(in.selector2), "踵忪忪锺");
    type(",");
    EXPECT_EQ(characters(in.selector1), "忠终肿冢衷盅");
    EXPECT_EQ(sent(), "");
    type("1");
    EXPECT_EQ(sent(), "终");
}

TEST_F(imetest, pinyinPagingPastTheEndAndBackKeepsWhatWasOnShow) {
    setmode(modepinyin);
    type("kong");  // seven characters: 空孔控恐倥箜, then 崆
    EXPECT_EQ(characters(in.selector1), "空孔控恐倥箜");
    type(".");
    // A short page leaves the slots beyond its matches as they were.
    std::string last = characters(in.selector1);
    EXPECT_EQ(last, "崆孔控恐倥箜");
    std::string lastwords = characters(in.selector2);
    type("...");
    EXPECT_EQ(characters(in.selector1), last);
    type(",");
    EXPECT_EQ(characters(in.selector1), last);
    EXPECT_EQ(characters(in.selector2), lastwords);
    type(",");
    EXPECT_EQ(characters(in.selector1), "空孔控恐倥箜");
    type(".");
    EXPECT_EQ(characters(in.selector1), last);
}

TEST_F(imetest, furtherHanziFollowTheGb2312OnesOfASyllableOrCode) {
    // The candidates' characters, the hints left out (a GBK trail byte may
    // be below 0x80).
    auto heads = [](const digiselview& s) {
        std::string all;
        for (int32_t d = s.first; d <= s.last; d++)
            if (s.itemlengths[d] >= 2) all.append(s.item(d), 2);
        return gbktoutf8(all, badbytes::drop);
    };
    setmode(modepinyin);
    type("zhong");  // three pages of GB2312 hanzi, then the further ones
    type("...");
    EXPECT_EQ(heads(in.selector1), "種終眾塚鐘鍾");
    EXPECT_EQ(items(in.selector1)[5], "鍾qtgf ");
    type("5");
    EXPECT_EQ(sent(), "鍾");
    type("ge......");  // six pages from 个各格歌哥隔 to 仡蛤合塥, then 個
    EXPECT_EQ(heads(in.selector1).substr(0, 3), "個");
    type(" ");
    EXPECT_EQ(sent(), "個");

    setmode(modewubi);
    // After the GB2312 entries of the code; two entries or more stay on show.
    type("qtgf");
    EXPECT_EQ(items(in.selector1), (strings{"锤qtgf ", "锺qtgf ", "鍾qtgf ", "錘qtgf ", "", ""}));
    EXPECT_EQ(sent(), "");
    type("3");
    EXPECT_EQ(sent(), "錘");
    // A code that a further hanzi alone has commits it at once.
    type("wldg");
    EXPECT_EQ(sent(), "個");
    EXPECT_EQ(std::string(in.composition), "");
}

TEST_F(imetest, pinyinDigitsAndClicksPickCandidatesAndWords) {
    setmode(modepinyin);
    type("zhong7");
    EXPECT_EQ(sent(), "中草药");
    type("zhong ");
    EXPECT_EQ(sent(), "中");
    // Selector1 holds 48 bytes in 511 pixels: cells of 10. Candidate 1
    // takes cells 8 .. 15.
    type("zhong");
    EXPECT_EQ(in.selector1.drawwidth, 10);
    p.window().onlbuttondown(1, 256 + 10 * 8 + 2 + 5, 150);
    EXPECT_EQ(sent(), "种");
    EXPECT_EQ(heard.clicks, 0);
    EXPECT_FALSE(in.candidatesshown);
    // With nothing on show, a click goes on to the views.
    p.window().onlbuttondown(1, 256 + 10 * 8 + 2 + 5, 150);
    EXPECT_EQ(heard.clicks, 1);
}

TEST_F(imetest, fullWidthFormsOfPrintableAscii) {
    setmode(modeenglish);
    struct row {
        char typed;
        const char* bytes;
    } rows[] = {
        {'a', "\xA3\xE1"}, {'A', "\xA3\xC1"}, {'!', "\xA3\xA1"},  {' ', "\xA3\xA0"},
        {'0', "\xA3\xB0"}, {'~', "\xA3\xFE"}, {'.', "\xA1\xA3"},  {'<', "\xA1\xB6"},
        {'>', "\xA1\xB7"}, {'[', "\xA1\xBE"}, {'\\', "\xA1\xA2"}, {']', "\xA1\xBF"},
    };
    for (const row& r : rows) {
        type(std::string(1, r.typed));
        EXPECT_EQ(sentbytes(), r.bytes) << r.typed;
    }
    // Outside 0x20 .. 0x7E nothing changes: Tab, Enter, DEL, a GBK byte.
    type("\t\r\x7f\xd6\xd0");
    EXPECT_EQ(sentbytes(), "\t\r\x7f\xd6\xd0");
    // The bytes after a lead byte are its character's: a four-byte one's
    // digits stay digits, here and in Pinyin with candidates shown, where
    // the composition goes first and nothing is picked.
    type("\x81\x30\x84\x38");
    EXPECT_EQ(sentbytes(), "\x81\x30\x84\x38");
    setmode(modepinyin);
    type("zhong\x94\x39\xFC\x36");
    EXPECT_EQ(sent(), "中😀");
    setmode(modeenglish);
    // Half width: everything as typed, flags and repeat count included.
    p.window().onlbuttondown(1, widthlabelx, labely);
    EXPECT_FALSE(in.fullwidth);
    type("a\".");
    EXPECT_EQ(sentbytes(), "a\".");
    EXPECT_EQ(heard.repeats.back(), 1);
}

TEST_F(imetest, quotationMarksOpenAndCloseInTurn) {
    setmode(modeenglish);
    type("\"\"''\"");
    EXPECT_EQ(sent(), "“”‘’“");
    // The toggles survive a mode change and a pick.
    setmode(modepinyin);
    type("zhong \"'");
    EXPECT_EQ(sent(), "中”‘");
    // A new program starts with opening marks again.
    testprogram fresh(640, 400);
    pyinput& in2 = *static_cast<pyinput*>(fresh.window().input);
    in2.mode = modeenglish;
    recorder r;
    listenfirst(fresh.window(), &r);
    for (unsigned char c : std::string("\"'")) fresh.window().onchar(c, 1, 0);
    EXPECT_EQ(gbktoutf8(r.bytes, badbytes::drop), "“‘");
}

TEST_F(imetest, digitsAndCapitalsWithAndWithoutCandidates) {
    for (int32_t m : {modepinyin, modewubi}) {
        setmode(m);
        // Nothing on show: passed on at once, in full width.
        type("5!");
        EXPECT_EQ(sent(), "５！") << m;
        // On show: a digit picks; a capital commits the first candidate
        // and starts temporary English.
        type(m == modepinyin ? "zhong" : "khk");
        type("1");
        EXPECT_EQ(sent(), m == modepinyin ? "种" : "") << m;
        type(m == modepinyin ? "zhong" : "khk");
        type("Q");
        EXPECT_EQ(sent(), "中") << m;
        EXPECT_EQ(std::string(in.composition), "Q");
        type(" ");
        EXPECT_EQ(sent(), "Q") << m;
    }
    // Half width: digits as typed.
    p.window().onlbuttondown(1, widthlabelx, labely);
    type("5");
    EXPECT_EQ(sent(), "5");
}

TEST_F(imetest, escapeAndBackspaceInEveryMode) {
    // English: both reach the views.
    setmode(modeenglish);
    type("\x1b\x08");
    EXPECT_EQ(sentbytes(), "\x1b\x08");
    for (int32_t m : {modepinyin, modewubi}) {
        setmode(m);
        // Backspace takes the letters back one at a time, as if the shorter
        // composition had been typed; one more reaches the views.
        type("zhon");
        type("\x08");
        EXPECT_EQ(std::string(in.composition), "zho") << m;
        std::string afterback = std::string(in.selector1.text) + in.selector2.text;
        type(
            "\x1b"
            "zho");
        EXPECT_EQ(std::string(in.selector1.text) + in.selector2.text, afterback) << m;
        type("\x08\x08\x08");
        EXPECT_EQ(std::string(in.composition), "");
        EXPECT_EQ(sentbytes(), "");
        type("\x08");
        EXPECT_EQ(sentbytes(), "\x08") << m;
        EXPECT_FALSE(in.candidatesshown);
        // Escape is always swallowed, with or without a composition.
        type("zh\x1b");
        EXPECT_EQ(std::string(in.composition), "");
        EXPECT_FALSE(in.candidatesshown);
        EXPECT_EQ(std::string(in.selector1.text), "012345");
        type("\x1b");
        EXPECT_EQ(sentbytes(), "") << m;
    }
}

TEST_F(imetest, rightShiftTogglesEnglishAndTheLastChineseModeCtrlRightShiftCycles) {
    // Alone: English and back to the Chinese mode it left, the width and
    // the punctuation untouched.
    for (int32_t chinese : {modewubi, modepinyin}) {
        setmode(chinese);
        rightshift();
        EXPECT_EQ(in.mode, modeenglish);
        rightshift();
        EXPECT_EQ(in.mode, chinese);
        EXPECT_TRUE(in.fullwidth);
        EXPECT_TRUE(in.chinesepunctuation);
    }
    // With Ctrl: every mode in turn.
    setmode(modewubi);
    const int32_t cycle[] = {modeenglish, modepinyin, modewubi};
    for (int32_t m : cycle) {
        rightshift(-128);
        EXPECT_EQ(in.mode, m);
        EXPECT_TRUE(in.fullwidth);
    }
    // A mode change never leaves a composition behind: it goes in as its
    // letters, and the next mode starts afresh.
    type("khk");
    rightshift();
    EXPECT_EQ(sent(), "khk");
    EXPECT_EQ(std::string(in.composition), "");
    EXPECT_FALSE(in.candidatesshown);
    setmode(modepinyin);
    type("linux");
    rightshift();
    type("abc");
    rightshift();
    EXPECT_EQ(sent(), "linuxａｂｃ");
    type("a");
    EXPECT_EQ(std::string(in.composition), "a");
    // The label clicks claim the click; the width label switches the width alone.
    int32_t mode = in.mode;
    p.window().onlbuttondown(1, widthlabelx, labely);
    EXPECT_FALSE(in.fullwidth);
    EXPECT_EQ(in.mode, mode);
    EXPECT_EQ(heard.clicks, 0);
}

TEST_F(imetest, theDesktopsModeJoinsTheCycleOnlyWhereOfferedAndRightShiftSkipsIt) {
    // Not offered: the cycles never reach it, nor does a mode set to it.
    setmode(modepinyin);
    for (int i = 0; i < 6; i++) {
        rightshift(-128);
        EXPECT_NE(in.mode, modesystem);
        p.window().onlbuttondown(1, modelabelx, labely);
        EXPECT_NE(in.mode, modesystem);
    }
    setmode(modepinyin);
    in.setmode(modesystem);
    EXPECT_EQ(in.mode, modepinyin);
    // Offered: Ctrl+right Shift and the label go through all four.
    in.systemoffered = true;
    setmode(modewubi);
    for (int32_t m : {modesystem, modeenglish, modepinyin, modewubi}) {
        rightshift(-128);
        EXPECT_EQ(in.mode, m);
    }
    // Right Shift alone leaves the desktop's mode for English and comes
    // back to the last of Pinyin and Wubi, never to the desktop's.
    for (int32_t chinese : {modewubi, modepinyin}) {
        in.setmode(chinese);
        in.setmode(modesystem);
        rightshift();
        EXPECT_EQ(in.mode, modeenglish);
        rightshift();
        EXPECT_EQ(in.mode, chinese);
    }
    // Characters pass as the desktop typed them, full width or not.
    in.setmode(modesystem);
    in.fullwidth = true;
    type("a,");
    EXPECT_EQ(sent(), "a,");
}

TEST_F(imetest, composedTextReachesTheEditor) {
    setmode(modepinyin);
    type("zhong ");
    setmode(modewubi);
    type("khaa");
    editview& e = *p.dialog.editor;
    EXPECT_EQ(gbktoutf8(e.text.str(), badbytes::drop), "中中式");
}

// Enter on an open composition commits its letters as typed, half width
// and without a line break; with none open it is the editor's new line.
TEST_F(imetest, enterCommitsTheLettersAsTyped) {
    editview& e = *p.dialog.editor;
    auto enter = [&] {
        p.plat.keys.press(p.window(), findkey("Enter"), -1, 0);
        p.plat.keys.release(findkey("Enter"), -1);
    };
    struct {
        int32_t mode;
        const char* typed;
        const char* text;
    } cases[] = {
        {modepinyin, "linux", "linux"}, {modepinyin, "zhong", "zhong"}, {modewubi, "khk", "khk"},
        {modewubi, "", "\r\n"},         {modeenglish, "", "\r\n"},
    };
    for (const auto& c : cases) {
        e.cleartext();
        setmode(c.mode);
        type(c.typed);
        enter();
        EXPECT_EQ(e.text.str(), c.text) << c.typed;
        EXPECT_EQ(std::string(in.composition), "") << c.typed;
        EXPECT_FALSE(in.candidatesshown) << c.typed;
    }
}

TEST(inputstate, aNewProgramShowsNoCandidates) {
    {
        testprogram p(640, 400);
        p.window().onchar('k', 1, 0);
        EXPECT_TRUE(static_cast<pyinput*>(p.window().input)->candidatesshown);
    }
    testprogram p(640, 400);
    EXPECT_FALSE(static_cast<pyinput*>(p.window().input)->candidatesshown);
    recorder r;
    listenfirst(p.window(), &r);
    p.window().onchar('1', 1, 0);  // passed on, not a pick
    EXPECT_EQ(gbktoutf8(r.bytes, badbytes::drop), "１");
}

TEST_F(imetest, aCapitalStartsTemporaryEnglishUntilSpaceOrEnter) {
    for (int32_t m : {modepinyin, modewubi}) {
        type("\x1b");
        setmode(m);
        type("Linux");
        EXPECT_EQ(sent(), "") << m;
        EXPECT_EQ(std::string(in.composition), "Linux");
        EXPECT_FALSE(in.candidatesshown);
        type(" ");
        EXPECT_EQ(sent(), "Linux") << m;
        // Chinese again after it; Enter commits the same way, Backspace
        // takes letters back and Escape drops them.
        type(m == modepinyin ? "zhong " : "khk ");
        EXPECT_EQ(sent(), "中") << m;
        type("Gtk3\x08");
        p.window().onkeydown(vkenter, 1, 0x1c, 0);
        EXPECT_EQ(sent(), "Gtk") << m;
        type("Qt\x1b");
        EXPECT_EQ(sent(), "") << m;
        EXPECT_EQ(std::string(in.composition), "");
    }
}

TEST_F(imetest, chinesePunctuationIsASwitchOfItsOwn) {
    constexpr int32_t punctuationx = 110;  // the mark after the width label
    setmode(modepinyin);
    p.window().onlbuttondown(1, widthlabelx, labely);  // half width
    EXPECT_FALSE(in.fullwidth);
    EXPECT_TRUE(in.chinesepunctuation);
    type("20.,!?\"\"");
    EXPECT_EQ(sent(), "20。，！？“”");
    // English mode: as typed.
    setmode(modeenglish);
    type("a.,");
    EXPECT_EQ(sent(), "a.,");
    // Switched off: punctuation as typed in Chinese modes too; full width
    // without Chinese punctuation gives the full-width forms.
    setmode(modepinyin);
    p.window().onlbuttondown(1, punctuationx, labely);
    EXPECT_FALSE(in.chinesepunctuation);
    type(".,");
    EXPECT_EQ(sent(), ".,");
    p.window().onlbuttondown(1, widthlabelx, labely);
    type("1.");
    EXPECT_EQ(sent(), "１．");
}

TEST_F(imetest, aLongCompositionIsShownWholeOrByItsEnd) {
    setmode(modepinyin);
    // The room before selector1 at 1280: 256 - 125 pixels, 10 letters of
    // 12 pixels; a longer composition is drawn smaller, and one too long
    // for the smallest letters by its end with "<".
    auto inkcolumns = [&] {
        int32_t last = -1;
        for (int32_t x = 125; x < 256; x++)
            for (int32_t y = 131; y < 181; y++)
                if ((p.pixel(x, y) & 0xFFFFFF) == 0) last = x;
        return last;
    };
    type("jiubujian");
    int32_t shortend = inkcolumns();
    type(
        "\x1b"
        "jiubujianlebuzhidao");
    int32_t longend = inkcolumns();
    EXPECT_GT(longend, shortend);
    EXPECT_LT(longend, 256);
    type(
        "\x1b"
        "woxiangyaoyigehenchangdejuzihaokankan");
    EXPECT_GT(inkcolumns(), 200);
    EXPECT_LT(inkcolumns(), 256);
}
