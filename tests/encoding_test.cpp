#include "editor/encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editortesting.h"
#include "testfiles.h"

namespace {

using answer = headlessplatform::answer;

std::string fromgbk(const std::string& s) {
    return gbktoutf8text(s.data(), s.size());
}

std::string togbk(const std::string& s, int32_t& replaced) {
    return utf8togbktext(s, replaced);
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
        // Pairs never join into GB18030's four-byte characters.
        {"\x81\x30\x81\x30", "\uFFFD0\uFFFD0"},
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
        {"a😀b",
         "a\xA1\xF5"
         "b",
         1},
        {"😀😀", "\xA1\xF5\xA1\xF5", 2},
        {"\u00E9", "\xA8\xA6", 0},
        {"\u0E01", "\xA1\xF5", 1},  // Thai: not in GBK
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
        {"a😀\n", "UTF-8，LF", "a\xA1\xF5\r\n", 1},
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

// A file with characters GBK cannot hold is never changed silently.
TEST(encoding, aLossyFileIsOpenedAndWrittenOverOnlyAfterAYes) {
    tempdir dir;
    const std::string raw = "笑😀\nab\n";
    writebytes(dir / "emoji.txt", raw);
    editorprogram t;
    t.type("keep");
    t.p.plat.answers.push_back({answer::no, ""});  // do not save "keep"
    t.p.plat.answers.push_back({answer::path, dir / "emoji.txt"});
    t.p.plat.answers.push_back({answer::no, ""});  // not with replacements
    t.button(0);
    EXPECT_EQ(t.text(), "keep");
    EXPECT_EQ(gbktoutf8(t.p.plat.questions.back()), "文件中有1个字符GBK不能表示，换成□读入吗？");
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
    EXPECT_EQ(readbytes(dir / "emoji.txt"), "X笑□\nab\n");
    // Now the file holds what the editor holds: no more questions.
    size_t asked = t.p.plat.questions.size();
    t.type("Y");
    t.button(1);
    EXPECT_EQ(t.p.plat.questions.size(), asked);
    EXPECT_EQ(readbytes(dir / "emoji.txt"), "XY笑□\nab\n");
}
