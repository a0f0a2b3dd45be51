#include "editor/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editortesting.h"
#include "testfiles.h"

namespace {

using answer = headlessplatform::answer;

std::string fromgbk(const std::string& s) {
    return gbktoutf8(s, badbytes::replace);
}

std::string togbk(const std::string& s, int32_t& replaced) {
    return utf8togbk(s, badbytes::replace, &replaced);
}

}  // namespace

// --- the editor's GBK and UTF-8 ------------------------------------------------

TEST(encoding, gbkBecomesUtf8CharacterByCharacter) {
    struct {
        std::string gbk, utf8;
    } cases[] = {
        // The input method's full-width space is U+3000 outside.
        {"\xA3\xA0\xD6\xD0\xA3\xA0", "\u3000中\u3000"},
        {"\xA1\xA1", "\u3000"},
        {"a\r\nb", "a\r\nb"},
        {"\x81\x40z", "\u4E02z"},  // a low second byte
        // A lead byte that completes no character: U+FFFD, and the byte
        // after it stays itself.
        {"\xB0"
         "1\xD6\xD0",
         "\uFFFD1中"},
        {"a\xB0", "a\uFFFD"},
        {"\xB0\r\n", "\uFFFD\r\n"},
        {"\x80"
         "a",
         "\uFFFDa"},
        {"\xFF\xFF", "\uFFFD\uFFFD"},
        // Four-byte characters: those GBK lacks, whole.
        {"\x81\x30\x81\x30", "\u0080"},
        {"\x81\x30\x84\x38", "\u00A9"},
        {"a\x94\x39\xFC\x36"
         "b",
         "a😀b"},
        // One that GB18030 does not assign is one bad character.
        {"\xFE\x39\xFE\x39"
         "b",
         "\uFFFDb"},
        // Digits after a lead byte that make no four-byte character.
        {"\x81\x30\x81", "\uFFFD0\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fromgbk(c.gbk), c.utf8) << c.utf8;
}

TEST(encoding, utf8BecomesGbkWithVisibleCountedReplacements) {
    struct {
        std::string utf8, gbk;
        int32_t replaced;
    } cases[] = {
        {"中文", "\xD6\xD0\xCE\xC4", 0},
        {"\u3000", "\xA1\xA1", 0},
        {"€", "\xA2\xE3", 0},  // a whole pair, never a lone 0x80
        // Characters GBK lacks: GB18030's four bytes, never replaced.
        {"a😀b",
         "a\x94\x39\xFC\x36"
         "b",
         0},
        {"😀😀", "\x94\x39\xFC\x36\x94\x39\xFC\x36", 0},
        {"\u00E9", "\xA8\xA6", 0},
        {"\u0E01", "\x81\x32\xCE\x39", 0},  // Thai
        {"\u00A0", "\x81\x30\x84\x32", 0},  // the non-breaking space
        {"a\xFF"
         "b",
         "a\xA1\xF5"
         "b",
         1},                          // not UTF-8
        {"\xE4\xB8", "\xA1\xF5", 1},  // cut off
        {"\uE5E5", "\xA1\xF5", 1},    // would come back as U+3000
        {"", "", 0},
    };
    for (const auto& c : cases) {
        int32_t replaced = -1;
        EXPECT_EQ(togbk(c.utf8, replaced), c.gbk) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
    }
}

// --- files ---------------------------------------------------------------------

TEST(encoding, detectsTheFileForm) {
    const std::string zhongutf8 = "中", zhonggbk = "\xD6\xD0";
    struct {
        std::string raw;
        std::string form;
        std::string text;
        int32_t replaced;
    } cases[] = {
        {"ab\r\ncd", "GBK，CR LF", "ab\r\ncd", 0},
        {"ab\ncd", "GBK，LF", "ab\r\ncd", 0},
        {"a\rb\rc", "GBK，CR", "a\r\nb\r\nc", 0},
        {"abc", "GBK，CR LF", "abc", 0},
        {zhonggbk + "\n", "GBK，LF", zhonggbk + "\r\n", 0},
        {zhongutf8 + "\n", "UTF-8，LF", zhonggbk + "\r\n", 0},
        {zhongutf8, "UTF-8，LF", zhonggbk, 0},
        {"\xEF\xBB\xBF"
         "ab\r\n",
         "UTF-8 BOM，CR LF", "ab\r\n", 0},
        {std::string("\xFF\xFE-N\n\0", 6), "UTF-16LE，LF", zhonggbk + "\r\n", 0},
        {std::string("\xFE\xFFN-\0\r\0\n", 8), "UTF-16BE，CR LF", zhonggbk + "\r\n", 0},
        {"\xFF\xFE"
         "-N\n",
         "UTF-16LE，LF", zhonggbk + "\xA1\xF5", 1},  // odd length
        {"a😀\n", "UTF-8，LF", "a\x94\x39\xFC\x36\r\n", 0},
        {std::string("\xFF\xFE=\xD8\x00\xDE", 6), "UTF-16LE，LF", "\x94\x39\xFC\x36", 0},
        // Bytes that are not UTF-8 are GBK, kept as they are.
        {"\xB0"
         " b\xB0\r\n",
         "GBK，CR LF",
         "\xB0"
         " b\xB0\r\n",
         0},
        {"", "GBK，CR LF", "", 0},
    };
    for (const auto& c : cases) {
        decodedtext d = decodefile(c.raw.data(), c.raw.size());
        EXPECT_EQ(formname(d.form), c.form) << c.form;
        EXPECT_EQ(d.text, c.text) << c.form;
        EXPECT_EQ(d.replaced, c.replaced) << c.form;
    }
}

// Files of every form: opened and saved without an edit they come back byte
// for byte; an edit at the start changes only that.
TEST(encoding, filesComeBackAsTheyWentIn) {
    struct {
        const char* name;
        std::string raw;
        size_t bom;         // bytes before the text
        std::string typed;  // "X" as the file writes it
    } cases[] = {
        {"utf8.txt", "第一行\n二 line\n\n", 0, "X"},
        {"utf8bom.txt", "\xEF\xBB\xBF中文\r\nabc", 3, "X"},
        {"utf16le.txt", std::string("\xFF\xFE-N\x87\x65\n\0a\0", 10), 2, std::string("X\0", 2)},
        {"utf16be.txt", std::string("\xFE\xFFN-\0\r\0\n", 8), 2, std::string("\0X", 2)},
        {"gbkcrlf.txt", "\xD6\xD0\xCE\xC4\r\nab\r\n", 0, "X"},
        {"gbklf.txt", "\xD6\xD0\nab\n", 0, "X"},
        {"gbkcr.txt", "a\rb\rc", 0, "X"},
        // Lone lead bytes, before a space, a line break and at the end.
        {"gbklone.txt",
         "a\xB0 b\xB0\r\nc\x81"
         "1\xB0",
         0, "X"},
    };
    tempdir dir;
    for (const auto& c : cases) {
        editorprogram t;
        writebytes(dir / c.name, c.raw);
        t.p.plat.answers.push_back({answer::path, dir / c.name});
        t.button(0);
        ASSERT_EQ(std::string(t.e.filename.get()), dir / c.name) << c.name;
        std::string copy = dir / (std::string("copy-") + c.name);
        t.p.plat.answers.push_back({answer::path, copy});
        t.button(2);
        EXPECT_EQ(readbytes(copy), c.raw) << c.name;
        t.at(0);
        t.type("X");
        t.button(1);
        EXPECT_EQ(readbytes(copy), c.raw.substr(0, c.bom) + c.typed + c.raw.substr(c.bom))
            << c.name;
    }
}

// A file with bytes that are no character (a lone surrogate in UTF-16) is
// never changed silently.
TEST(encoding, aLossyFileIsOpenedAndWrittenOverOnlyAfterAYes) {
    tempdir dir;
    auto u16 = [](const std::string& utf8) { return utf8toutf16(utf8, true); };
    const std::string raw = "\xFF\xFE" + u16("笑") + "\x3D\xD8" + u16("\nab\n");
    writebytes(dir / "emoji.txt", raw);
    editorprogram t;
    t.type("keep");
    t.p.plat.answers.push_back({answer::no, ""});  // do not save "keep"
    t.p.plat.answers.push_back({answer::path, dir / "emoji.txt"});
    t.p.plat.answers.push_back({answer::no, ""});  // not with replacements
    t.button(0);
    EXPECT_EQ(t.text(), "keep");
    EXPECT_EQ(gbktoutf8(t.p.plat.questions.back(), badbytes::drop),
              "文件中有1个字符GBK不能表示，换成□读入吗？");
    t.p.plat.answers.push_back({answer::yes, ""});  // save "keep"? yes
    t.p.plat.answers.push_back({answer::path, dir / "keep.txt"});
    t.p.plat.answers.push_back({answer::path, dir / "emoji.txt"});
    t.p.plat.answers.push_back({answer::yes, ""});
    t.button(0);
    EXPECT_EQ(t.text(), g("笑") + "\xA1\xF5\r\nab\r\n");
    EXPECT_FALSE(t.e.changed());
    // Saving without an edit writes nothing.
    t.button(1);
    EXPECT_EQ(readbytes(dir / "emoji.txt"), raw);
    // After an edit: asked again; No keeps the file.
    t.at(0);
    t.type("X");
    t.p.plat.answers.push_back({answer::no, ""});
    t.button(1);
    EXPECT_EQ(readbytes(dir / "emoji.txt"), raw);
    EXPECT_EQ(t.status(), "没有保存");
    EXPECT_TRUE(t.e.changed());
    t.p.plat.answers.push_back({answer::yes, ""});
    t.button(1);
    EXPECT_EQ(readbytes(dir / "emoji.txt"), "\xFF\xFE" + u16("X笑□\nab\n"));
    // Now the file holds what the editor holds: no more questions.
    size_t asked = t.p.plat.questions.size();
    t.type("Y");
    t.button(1);
    EXPECT_EQ(t.p.plat.questions.size(), asked);
    EXPECT_EQ(readbytes(dir / "emoji.txt"), "\xFF\xFE" + u16("XY笑□\nab\n"));
}

// Characters GBK cannot hold are kept: no question on open, and the file
// comes back byte for byte but for the edit; a GBK file that gets one
// becomes GB18030, every GBK byte as it was.
TEST(encoding, charactersOutsideGbkAreKeptThroughAnEdit) {
    tempdir dir;
    const std::string head = "a©ç\u00A0ß", tail = "😀z\n";
    writebytes(dir / "wide.txt", head + tail);
    editorprogram t;
    t.p.plat.answers.push_back({answer::path, dir / "wide.txt"});
    t.button(0);
    EXPECT_TRUE(t.p.plat.questions.empty());
    EXPECT_FALSE(t.e.lossy);
    // a, four four-byte characters: the middle is at byte 17.
    t.at(17);
    t.type(g("中"));
    t.button(1);
    EXPECT_EQ(readbytes(dir / "wide.txt"), head + "中" + tail);

    const std::string gbk = "\xD6\xD0\r\n";
    writebytes(dir / "gbk.txt", gbk);
    editorprogram u;
    u.p.plat.answers.push_back({answer::path, dir / "gbk.txt"});
    u.button(0);
    u.at(0);
    u.type("\x81\x30\x84\x38");  // ©
    u.button(1);
    EXPECT_EQ(readbytes(dir / "gbk.txt"), "\x81\x30\x84\x38" + gbk);
    EXPECT_NE(u.status().find("GB18030"), std::string::npos) << u.status();
}

// Every GBK two-byte code comes back as it went through UTF-8 (the
// full-width space the input method types is U+3000 outside).
TEST(encoding, everyGbkCodeSurvivesTheRoundTrip) {
    int32_t codes = 0;
    for (int lead = 0x81; lead <= 0xFE; lead++)
        for (int trail = 0x40; trail <= 0xFE; trail++) {
            if (trail == 0x7F) continue;
            std::string gbk{char(lead), char(trail)};
            std::string utf8 = gbktoutf8(gbk, badbytes::replace);
            if (utf8 == "\uFFFD") continue;  // no GBK code
            codes++;
            int32_t replaced = -1;
            std::string back = utf8togbk(utf8, badbytes::replace, &replaced);
            if (lead == 0xA3 && trail == 0xA0)
                EXPECT_EQ(back, "\xA1\xA1");
            else
                EXPECT_EQ(back, gbk) << std::hex << lead << trail;
            EXPECT_EQ(replaced, 0);
        }
    // GBK's 21,791 codes, and the user-defined areas GB18030 gives to the
    // private-use characters.
    EXPECT_EQ(codes, 21791 + 2149);
}

// Every Unicode character comes back from the editor's form as it went in,
// so a UTF-8 file is kept whole; but for U+E5E5 (the full-width space's
// code) and 24 private-use characters whose GB18030 codes went to standard
// characters: those have no form and are replaced, counted.
TEST(encoding, everyUnicodeCharacterSurvivesTheRoundTrip) {
    const std::vector<uint32_t> noform = {0xE5E5, 0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                          0xE793, 0xE794, 0xE795, 0xE796, 0xE816, 0xE817, 0xE818,
                                          0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE831, 0xE832, 0xE83B,
                                          0xE843, 0xE854, 0xE855, 0xE864};
    for (uint32_t cp : noform) {
        int32_t replaced = -1;
        std::string one = {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)),
                           char(0x80 | (cp & 0x3F))};
        EXPECT_EQ(utf8togbk(one, badbytes::replace, &replaced), replacementgbk);
        EXPECT_EQ(replaced, 1) << std::hex << cp;
    }
    std::string all;
    for (uint32_t cp = 1; cp <= 0x10FFFF; cp++) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) ||
            std::find(noform.begin(), noform.end(), cp) != noform.end())
            continue;
        if (cp < 0x80) {
            all += char(cp);
        } else if (cp < 0x800) {
            all += char(0xC0 | cp >> 6);
            all += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            all += char(0xE0 | cp >> 12);
            all += char(0x80 | (cp >> 6 & 0x3F));
            all += char(0x80 | (cp & 0x3F));
        } else {
            all += char(0xF0 | cp >> 18);
            all += char(0x80 | (cp >> 12 & 0x3F));
            all += char(0x80 | (cp >> 6 & 0x3F));
            all += char(0x80 | (cp & 0x3F));
        }
    }
    int32_t replaced = -1;
    std::string gbk = utf8togbk(all, badbytes::replace, &replaced);
    EXPECT_EQ(replaced, 0);
    std::string back = gbktoutf8(gbk, badbytes::replace);
    ASSERT_EQ(back.size(), all.size());
    EXPECT_TRUE(back == all);
}

// The quick test of UTF-8 that opening a file uses agrees with the
// converter on every kind of sequence.
TEST(encoding, quickUtf8CheckAgreesWithTheConverter) {
    const std::vector<std::string> cases = {"",
                                            "abc",
                                            "\xE4\xB8\xAD",
                                            "\xE4\xB8",
                                            "\xC0\x80",
                                            "\xC2\x80",
                                            "\xE0\x9F\xBF",
                                            "\xE0\xA0\x80",
                                            "\xED\x9F\xBF",
                                            "\xED\xA0\x80",
                                            "\xF0\x8F\xBF\xBF",
                                            "\xF0\x90\x80\x80",
                                            "\xF4\x8F\xBF\xBF",
                                            "\xF4\x90\x80\x80",
                                            "\xF5\x80\x80\x80",
                                            "\xFF",
                                            "\x80",
                                            "a\xE4\xB8\xADz\xD6\xD0",
                                            "\xEF\xBF\xBF",
                                            "\xF0\x9F\x98\x80\xE4"};
    for (const std::string& c : cases) EXPECT_EQ(validutf8(c), invalidutf8(c) == 0) << c;
    uint32_t seed = 1;
    for (int i = 0; i < 2000; i++) {
        std::string s;
        for (int k = 0; k < 6; k++) {
            seed = seed * 1103515245 + 12345;
            s += char(seed >> 24 & 1 ? 0x80 | (seed >> 16 & 0x7F) : seed >> 16 & 0xFF);
        }
        EXPECT_EQ(validutf8(s), invalidutf8(s) == 0) << i;
    }
}
