// A new text's form: the one the settings give (UTF-8 with LF for a first
// start), kept by 清空; a name on the command line that names no file
// opens an empty text that saves under it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/usersettings.h"
#include "editor/files.h"
#include "editortesting.h"

namespace {}  // namespace

TEST(newtext, savesInTheSettingsFormAndClearKeepsTheForm) {
    tempdir dir;
    editorprogram t(1280, 800);
    applysettings(usersettings{}, t.p.dialog);
    std::string path = dir / "brandnew.txt";
    ASSERT_TRUE(t.e.openorname(path));
    EXPECT_STREQ(t.e.filename.get(), path.c_str());
    t.type("ab\ncd");
    t.e.savebutton();
    EXPECT_EQ(readbytes(path), "ab\ncd");
    // 清空 keeps the document's form.
    t.e.form.breaks = linebreakstyle::crlf;
    t.e.cleartext();
    EXPECT_EQ(t.e.form.encoding, textencoding::utf8);
    EXPECT_EQ(t.e.form.breaks, linebreakstyle::crlf);
    EXPECT_STREQ(t.e.filename.get(), "");
}

TEST(newtext, theSaveFormsByName) {
    struct {
        const char* name;
        textencoding encoding;
        bool bom;
    } cases[] = {{"UTF-8", textencoding::utf8, false},
                 {"GBK", textencoding::gbk, false},
                 {"GB18030", textencoding::gb18030, false},
                 {"UTF-16", textencoding::utf16le, true}};
    for (const auto& c : cases) {
        fileform f;
        f.breaks = linebreakstyle::lf;
        ASSERT_TRUE(formbyname(c.name, f)) << c.name;
        EXPECT_EQ(f.encoding, c.encoding) << c.name;
        EXPECT_EQ(f.bom, c.bom) << c.name;
        EXPECT_EQ(f.breaks, linebreakstyle::lf);
    }
    fileform f;
    EXPECT_FALSE(formbyname("EBCDIC", f));
    EXPECT_EQ(f, fileform{});
}

TEST(newtext, saveAsOffersTheDocumentsFormAndWritesTheOneChosen) {
    struct {
        const char* encoding;
        const char* breaks;
        std::string bytes;  // "中\n" as written
        const char* tail;   // the status line's end, UTF-8
    } cases[] = {
        {"", "", "\xe4\xb8\xad\n", "UTF-8"},
        {"GBK", "CRLF", "\xd6\xd0\r\n", "GBK"},
        {"GB18030", "", "\xd6\xd0\n", "GB18030"},
        {"UTF-16", "CRLF", std::string("\xff\xfe\x2d\x4e\r\0\n\0", 8), "UTF-16"},
    };
    for (const auto& c : cases) {
        tempdir dir;
        editorprogram t(1280, 800);
        applysettings(usersettings{}, t.p.dialog);
        t.e.insertbytes("\xd6\xd0", 2);
        t.e.insertlinebreak();
        std::string path = dir / "chosen.txt";
        t.p.plat.answers.push_back({headlessplatform::answer::path, path});
        t.p.plat.chosenform = {c.encoding, c.breaks};
        ASSERT_TRUE(t.e.saveas()) << c.encoding;
        EXPECT_EQ(t.p.plat.offeredform.encoding, "UTF-8");
        EXPECT_EQ(t.p.plat.offeredform.breaks, "LF");
        EXPECT_EQ(readbytes(path), c.bytes) << c.encoding;
        EXPECT_NE(gbktoutf8(t.p.window().status.left, badbytes::drop).find(c.tail),
                  std::string::npos)
            << c.encoding;
        // The next Save As offers the form the file has now.
        t.p.plat.answers.push_back({headlessplatform::answer::cancel, ""});
        t.e.saveas();
        EXPECT_EQ(t.p.plat.offeredform.encoding, *c.encoding ? c.encoding : "UTF-8");
        EXPECT_EQ(t.p.plat.offeredform.breaks, *c.breaks ? c.breaks : "LF");
    }
}
