// Key presses as the window delivers them: virtual-key codes, key-data
// flags with the repeat bit, the characters they type, the modifier state.
#include "app/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "font/gbk.h"
#include "ime/pyinput.h"
#include "testprogram.h"
#include "views/myview.h"

namespace {

using event = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // type, a, b, d

// Keeps the type, a, b and d of key and character events and drops the rest. For a key, a is the
// virtual-key code, b the flags and d the Ctrl state; for a character, a is one byte.
struct recorder final : amyview {
    std::vector<event> seen;
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t, int32_t d, int32_t) override {
        if (type == evkey || type == evchar) seen.push_back({type, a, b, d});
        return false;
    }
    void draw() override {}
};

// A program whose input method passes characters on unchanged (English,
// half width), with a recorder behind the button bar.
struct keyboardtest : ::testing::Test {
    testprogram p{640, 480};
    recorder r;
    void SetUp() override {
        p.plat.keys.press(p.window(), findkey("ShiftR"), -1, 0);  // English
        p.plat.keys.release(findkey("ShiftR"), -1);
        static_cast<pyinput*>(p.window().input)->fullwidth = false;
        p.window().registerview(&r);
    }
    void tap(const char* name, uint32_t typed = 0) {
        p.plat.keys.press(p.window(), findkey(name), -1, typed);
        p.plat.keys.release(findkey(name), -1);
    }
};

}  // namespace

TEST_F(keyboardtest, aLetterGivesItsKeyThenItsCharacter) {
    tap("A", 'a');
    // The character carries the same flags as its key, here 0x1e, and the release adds nothing to
    // seen.
    EXPECT_EQ(r.seen, (std::vector<event>{{evkey, 65, 0x1e, 0}, {evchar, 'a', 0x1e, 0}}));
}

TEST_F(keyboardtest, extendedKeysCarryTheirPcCodeAndBit8) {
    struct key {
        const char* name;
        int32_t vk, flags;
    } cases[] = {{"Left", 0x25, 0x14B},
                 {"Home", 0x24, 0x147},
                 {"Delete", 0x2E, 0x153},
                 {"PageDown", 0x22, 0x151},
                 {"Up", 0x26, 0x148}};
    for (const key& k : cases) {
        r.seen.clear();
        p.plat.keys.press(p.window(), findkey(k.name), 105, 0);  // the X code is ignored
        p.plat.keys.release(findkey(k.name), 105);
        EXPECT_EQ(r.seen, (std::vector<event>{{evkey, k.vk, k.flags, 0}})) << k.name;
    }
}

TEST(keytable, keysThatTypeNothingAreFoundByTheirXKeySymbol) {
    struct key {
        uint32_t keysym;
        const char* name;
    } cases[] = {{0xff0d, "Enter"},  {0xff8d, "KeypadEnter"}, {0xff09, "Tab"},
                 {0xffe1, "ShiftL"}, {0xffe2, "ShiftR"},      {0xffe4, "CtrlR"},
                 {0xff63, "Insert"}, {0xff56, "PageDown"},    {0xffbe, "F1"},
                 {0xffc9, "F12"}};
    for (const key& k : cases) EXPECT_EQ(findkeysym(k.keysym), findkey(k.name)) << k.name;
    // Typing keys are found by their character, never by a symbol.
    for (uint32_t typing : {uint32_t('a'), uint32_t(' '), uint32_t(';'), 0u})
        EXPECT_EQ(findkeysym(typing), nullptr) << typing;
}

TEST_F(keyboardtest, aHeldKeyRepeatsWithBit14) {
    const keydef* a = findkey("A");
    p.plat.keys.press(p.window(), a, -1, 'a');
    p.plat.keys.press(p.window(), a, -1, 'a');
    p.plat.keys.release(a, -1);
    p.plat.keys.press(p.window(), a, -1, 'a');
    EXPECT_EQ(r.seen, (std::vector<event>{{evkey, 65, 0x1e, 0},
                                          {evchar, 'a', 0x1e, 0},
                                          {evkey, 65, 0x401e, 0},
                                          {evchar, 'a', 0x401e, 0},
                                          {evkey, 65, 0x1e, 0},
                                          {evchar, 'a', 0x1e, 0}}));
}

TEST_F(keyboardtest, controlKeysTypeControlCharacters) {
    struct key {
        const char* name;
        int32_t ch;
    } cases[] = {{"Backspace", 8}, {"Tab", 9}, {"Enter", 13}, {"Escape", 27}};
    for (const key& k : cases) {
        r.seen.clear();
        tap(k.name);  // (the editor claims the Enter key itself)
        // Stops here if nothing arrived, because back() on an empty vector is undefined.
        ASSERT_FALSE(r.seen.empty()) << k.name;
        // Looks at the last event alone, since a key event may come before the character, or not
        // reach the recorder in the case of Enter.
        EXPECT_EQ(std::get<0>(r.seen.back()), evchar);
        EXPECT_EQ(std::get<1>(r.seen.back()), k.ch) << k.name;
    }
}

TEST_F(keyboardtest, ctrlLetterIsTheLetterLess64AndCtrlStateIsNegative) {
    p.plat.keys.press(p.window(), findkey("CtrlL"), -1, 0);
    EXPECT_LT(p.plat.keys.ctrlstate(), 0);
    tap("V", 'v');
    p.plat.keys.release(findkey("CtrlL"), -1);
    EXPECT_EQ(p.plat.keys.ctrlstate(), 0);
    EXPECT_EQ(r.seen,
              (std::vector<event>{
                  {evkey, 17, 0x1d, -128}, {evkey, 'V', 0x2f, -128}, {evchar, 22, 0x2f, 0}}));
}

TEST_F(keyboardtest, eitherShiftKeySelectsTheRightOneSwitchesOnlyAlone) {
    pyinput& in = *static_cast<pyinput*>(p.window().input);
    // Held with the arrows it selects and switches nothing.
    p.plat.keys.press(p.window(), findkey("ShiftR"), -1, 0);
    EXPECT_LT(p.plat.keys.leftshiftstate(), 0);
    tap("Left");
    p.plat.keys.release(findkey("ShiftR"), -1);
    EXPECT_EQ(in.mode, modeenglish);
    EXPECT_EQ(p.plat.keys.leftshiftstate(), 0);
    // Alone, the switch comes as it is let go.
    p.plat.keys.press(p.window(), findkey("ShiftR"), -1, 0);
    EXPECT_EQ(in.mode, modeenglish);
    p.plat.keys.release(findkey("ShiftR"), -1);
    EXPECT_EQ(in.mode, modewubi);
    p.plat.keys.press(p.window(), findkey("ShiftL"), -1, 0);
    EXPECT_LT(p.plat.keys.leftshiftstate(), 0);
    p.plat.keys.releaseall();
    EXPECT_EQ(p.plat.keys.leftshiftstate(), 0);
}

TEST_F(keyboardtest, otherCharactersArriveAsTheirGbkBytes) {
    p.plat.keys.typeonly(p.window(), 0x4E2D);   // 中: D6 D0
    p.plat.keys.typeonly(p.window(), 0x1F600);  // no GBK form: 94 39 FC 36
    p.plat.keys.typeonly(p.window(), 0xE9);     // é: A8 A6
    p.plat.keys.typeonly(p.window(), 0x20AC);   // €: a pair, A2 E3
    EXPECT_EQ(r.seen, (std::vector<event>{{evchar, 0xD6, 0, 0},
                                          {evchar, 0xD0, 0, 0},
                                          {evchar, 0x94, 0, 0},
                                          {evchar, 0x39, 0, 0},
                                          {evchar, 0xFC, 0, 0},
                                          {evchar, 0x36, 0, 0},
                                          {evchar, 0xA8, 0, 0},
                                          {evchar, 0xA6, 0, 0},
                                          {evchar, 0xA2, 0, 0},
                                          {evchar, 0xE3, 0, 0}}));
}

TEST(gbk, convertsBothWaysAndDropsWhatDoesNotConvert) {
    EXPECT_EQ(utf8togbk("A中", badbytes::drop), "A\xD6\xD0");
    EXPECT_EQ(gbktoutf8("A\xD6\xD0", badbytes::drop), "A中");
    // An emoji GBK lacks: its four bytes, and back.
    EXPECT_EQ(utf8togbk("x\xF0\x9F\x98\x80y", badbytes::drop), "x\x94\x39\xFC\x36y");
    EXPECT_EQ(gbktoutf8("x\x94\x39\xFC\x36y", badbytes::drop), "x\xF0\x9F\x98\x80y");
    EXPECT_EQ(utf8togbk("a\xFF"
                        "b",
                        badbytes::drop),
              "ab");                                     // not UTF-8
    EXPECT_EQ(gbktoutf8("a\xD6", badbytes::drop), "a");  // a lone lead byte at the end
    std::string big(3000000, 'x');
    EXPECT_EQ(utf8togbk(big, badbytes::drop).size(), big.size());
}

namespace {

// Every event type offered to the views.
struct allrecorder final : amyview {
    std::vector<int32_t> types;
    bool onevent(int32_t type, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        types.push_back(type);
        return false;
    }
    void draw() override {}
};

// Presses a shortcut's chord (left Shift for Shift) and returns what the
// desktop is to run.
deskcommand chord(testprogram& p, const shortcut& s, bool rightshift = false) {
    keyboard& keys = p.plat.keys;
    const keydef* shift = findkey(rightshift ? "ShiftR" : "ShiftL");
    if (s.ctrl) keys.press(p.window(), findkey("CtrlL"), -1, 0);
    if (s.alt) keys.press(p.window(), findkey("AltL"), -1, 0);
    if (s.shift) keys.press(p.window(), shift, -1, 0);
    const keydef* k = findkey(s.key);
    deskcommand c = keys.press(p.window(), k, -1, s.ctrl ? 0 : uint32_t(uint8_t(k->plain)));
    keys.release(k, -1);
    if (s.shift) keys.release(shift, -1);
    if (s.alt) keys.release(findkey("AltL"), -1);
    if (s.ctrl) keys.release(findkey("CtrlL"), -1);
    return c;
}

}  // namespace

// Each shortcut of the table runs its command, as its button would, or
// hands the desktop its command; neither its key nor a character reaches
// the views. With the right Shift key as the Shift, the same.
TEST_F(keyboardtest, eachShortcutRunsItsCommandAndNothingElse) {
    allrecorder all;
    p.window().registerview(&all);
    for (bool rightshift : {false, true})
        for (size_t i = 0; i < shortcutcount; i++) {
            const shortcut& s = shortcuts[i];
            all.types.clear();
            deskcommand c = chord(p, s, rightshift);
            p.plat.settle();
            std::vector<int32_t> expect;
            if (s.command) expect.push_back(s.command);
            // (Holding Shift and Ctrl gives their own key events.)
            std::erase(all.types, evkey);
            EXPECT_EQ(all.types, expect) << s.accel;
            EXPECT_EQ(c, s.command ? deskcommand::none : s.desk) << s.accel;
            ASSERT_NE(findkey(s.key), nullptr) << s.key;
        }
}

TEST_F(keyboardtest, aHeldShortcutRunsOnceAndOtherChordsStayKeys) {
    allrecorder all;
    p.window().registerview(&all);
    const keydef* f7 = findkey("F7");
    for (int i = 0; i < 3; i++) p.plat.keys.press(p.window(), f7, -1, 0);
    p.plat.keys.release(f7, -1);
    EXPECT_EQ(all.types, std::vector<int32_t>{evfont});
    // Plain letters type; Ctrl+P is free (no command, no text); Alt+C is
    // a command, C alone a letter.
    EXPECT_EQ(findshortcut(findkey("O"), false, false), nullptr);
    EXPECT_EQ(findshortcut(findkey("P"), true, false), nullptr);
    EXPECT_EQ(findshortcut(findkey("C"), false, false), nullptr);
    ASSERT_NE(findshortcut(findkey("C"), false, false, true), nullptr);
    EXPECT_EQ(findshortcut(findkey("C"), false, false, true)->command, evmatchcase);
    EXPECT_EQ(findshortcut(nullptr, true, false), nullptr);
    // The table holds each chord once.
    for (size_t i = 0; i < shortcutcount; i++)
        for (size_t j = i + 1; j < shortcutcount; j++)
            EXPECT_FALSE(std::string(shortcuts[i].key) == shortcuts[j].key &&
                         shortcuts[i].ctrl == shortcuts[j].ctrl &&
                         shortcuts[i].shift == shortcuts[j].shift &&
                         shortcuts[i].alt == shortcuts[j].alt)
                << shortcuts[i].accel;
}
