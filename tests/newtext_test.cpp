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
