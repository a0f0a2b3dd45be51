/*
 * Checks how settings travel between a settings.ini file, a usersettings value and a running
 * dialog. readsettings turns the file into a value, applysettings puts it into a testprogram's
 * dialog, capturesettings takes the dialog's state out again and writesettings stores it. The
 * tests enter that circle at different points: no file, bad values, damaged text, a prepared file
 * and one written by the test itself. Export choices travel inside usersettings as a map of
 * strings.
 */
#include "app/usersettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/exportchoices.h"
#include "editor/editview.h"
#include "font/settings.h"
#include "ime/pyinput.h"
#include "testfiles.h"
#include "testprogram.h"

namespace {

// The stream is a temporary, flushed and closed at the end of the statement, so the file can be
// read on the next line. Opening it makes no folder and a failure goes unreported, so callers
// create the quillarc folder first.
void writeall(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

struct usersettingstest : ::testing::Test {
    tempdir dir;
    // Initialised from dir, which has to stay declared above it. The quillarc folder is not made
    // here, so writesettings has to create it for the tests that run no mkdir.
    std::string path = dir.path.string() + "/quillarc/settings.ini";
};

}  // namespace

TEST_F(usersettingstest, theFileLivesInTheConfigFolder) {
    const char* old = getenv("XDG_CONFIG_HOME");
    // A copy, because the setenv below may invalidate the pointer getenv returned; after that, old
    // only tells whether the variable was set.
    std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.path.string().c_str(), 1);
    EXPECT_EQ(usersettingsfile(), dir.path.string() + "/quillarc/settings.ini");
    if (old)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(usersettingstest, missingGivesTheDefaultsALinuxUserExpects) {
    usersettings s;
    EXPECT_EQ(readsettings(path, s), settingsread::missing);
    EXPECT_EQ(s, usersettings{});
    EXPECT_EQ(s.inputmode, modepinyin);
    EXPECT_FALSE(s.fullwidth);
    EXPECT_TRUE(s.chinesepunctuation);
    EXPECT_EQ(s.encoding, "UTF-8");
    EXPECT_FALSE(s.crlf);
    EXPECT_FALSE(s.showevents);
    EXPECT_TRUE(s.glyphlessboxes);
    // The size shows 20 editor rows in a window maximised on a 1080-row
    // screen (its canvas 1920 x 1034 under a title bar), 14 un-maximised.
    struct {
        int32_t width, height, rows;
    } windows[] = {{1920, 1034, 20}, {1920, 1080, 21}, {1200, 800, 14}};
    for (const auto& w : windows) {
        testprogram p(w.width, w.height);
        applysettings(s, p.dialog);
        EXPECT_EQ(p.dialog.editor->visiblelines, w.rows) << w.width << "x" << w.height;
    }
    // The defaults in a program: Pinyin, half width, Chinese punctuation,
    // a new text in UTF-8 with LF, no event reports.
    testprogram p(1280, 800);
    applysettings(s, p.dialog);
    pyinput& in = *p.dialog.inputmethod();
    EXPECT_EQ(in.mode, modepinyin);
    EXPECT_FALSE(in.fullwidth);
    EXPECT_TRUE(in.chinesepunctuation);
    EXPECT_EQ(p.dialog.editor->form.encoding, textencoding::utf8);
    EXPECT_EQ(p.dialog.editor->form.breaks, linebreakstyle::lf);
    EXPECT_TRUE(p.window().set.glyphlessboxes.load());  // boxes for characters without a glyph
    p.window().onmousemove(0, 5, 5);
    EXPECT_EQ(p.window().status.right, "");
}

// Starting in Pinyin (the default) loads no sentence model: the first
// letter typed in Pinyin does, as entering Pinyin does.
TEST_F(usersettingstest, startingInPinyinLoadsNothingUntilALetterIsTyped) {
    // Without entered the mode comes from applysettings alone and the model stays unloaded; with
    // it, leaving Pinyin and coming back through setmode is enough to load it.
    for (bool entered : {false, true}) {
        testprogram p(1280, 800);
        applysettings(usersettings{}, p.dialog);
        pyinput& in = *p.dialog.inputmethod();
        ASSERT_EQ(in.mode, modepinyin);
        if (entered) {
            in.setmode(modeenglish);
            in.setmode(modepinyin);
        }
        p.plat.settle();
        EXPECT_EQ(in.model->loaded(), entered);
        p.window().onchar('n', 1, 0);
        p.plat.settle();
        EXPECT_TRUE(in.model->loaded());
    }
}

TEST_F(usersettingstest, whatTheProgramHoldsIsWrittenAndReadBack) {
    testprogram p(1280, 800);
    usersettings s;
    applysettings(s, p.dialog);
    p.window().onevent(evsize, 0, 0, 0, 0, 0);                                  // 400
    p.window().onevent(evwidth, 0, 0, 0, 0, 0);                                 // 400 x 0.03
    for (int32_t i = 0; i < 4; i++) p.window().onevent(evfont, 0, 0, 0, 0, 0);  // the brush
    p.dialog.inputmethod()->setmode(modewubi);
    p.window().set.glyphlessboxes = false;
    // These three are set in s and not in the program; capturesettings takes s as its second
    // argument, beside the dialog.
    s.width = 1000;
    s.lastfolder = "/tmp/notes";
    s.exportchoices["format"] = "webp";
    p.window().set.writestrokems = 750;
    // A pause of 0 is a real value that has to survive the round trip, unlike the stroke time of 0
    // among the bad values below.
    p.window().set.writepausems = 0;
    usersettings now = capturesettings(p.dialog, s);
    EXPECT_EQ(now.writestrokems, 750);
    EXPECT_EQ(now.writepausems, 0);
    EXPECT_EQ(now.charsize, 400);
    EXPECT_EQ(now.sizestep, 0);
    EXPECT_DOUBLE_EQ(now.strokewidth, 12.0);
    EXPECT_EQ(now.fontnumber, brushstyle);
    EXPECT_EQ(now.inputmode, modewubi);
    EXPECT_FALSE(now.glyphlessboxes);
    ASSERT_TRUE(writesettings(path, now));
    EXPECT_EQ(access((path + ".tmp").c_str(), F_OK), -1);
    usersettings back;
    EXPECT_EQ(readsettings(path, back), settingsread::read);
    EXPECT_EQ(back, now);
    // Another program started from it is in the same state.
    testprogram q(1280, 800);
    applysettings(back, q.dialog);
    EXPECT_EQ(capturesettings(q.dialog, back), now);
}

TEST_F(usersettingstest, theStartUpStateOfTheFileForTheComparisons) {
    // The file the end-to-end tests start the window with holds the values
    // of a program built without one: the same state, the same pictures,
    // a long Pinyin sentence's included.
    ASSERT_EQ(system(("mkdir -p " + dir.path.string() + "/quillarc").c_str()), 0);
    // Works on a copy, because readsettings moves a file it finds damaged, which must not happen
    // to the shared one.
    writeall(path, readbytes(QUILLARC_STARTSTATE));
    usersettings s;
    ASSERT_EQ(readsettings(path, s), settingsread::read);
    testprogram plain(1280, 800), set(1280, 800);
    applysettings(s, set.dialog);
    // Both captures get the same s, so a difference can only come from the dialogs; plain never
    // had applysettings called on it.
    EXPECT_EQ(capturesettings(set.dialog, s), capturesettings(plain.dialog, s));
    EXPECT_EQ(set.dialog.editor->form, plain.dialog.editor->form);
    EXPECT_EQ(set.window().showevents, plain.window().showevents);
    EXPECT_EQ(firstdifference(set.canvas(), plain.canvas()), "");
    for (testprogram* t : {&plain, &set}) {
        t->dialog.inputmethod()->setmode(modepinyin);
        for (char c : std::string("woxiangyaoyigeshijiebuxuyaohenduodongxi"))
            t->window().onchar(c, 1, 0);
    }
    // Without a phrase on show the comparison below would pass without testing the sentence.
    ASSERT_TRUE(set.dialog.inputmethod()->phraseshown);
    EXPECT_EQ(firstdifference(set.canvas(), plain.canvas()), "");
}

TEST_F(usersettingstest, badValuesKeepTheirDefaultsADamagedFileIsKeptAside) {
    ASSERT_EQ(system(("mkdir -p " + dir.path.string() + "/quillarc").c_str()), 0);
    struct {
        const char* text;
        settingsread result;
    } cases[] = {
        {"[editor]\ncharacter-size=0\nstroke-style=9\nstroke-width=nan\nnew-text-encoding=EBCDIC\n"
         "[input]\nmode=klingon\nfull-width=maybe\n[window]\nwidth=-5\n"
         "[writing]\nstroke-time=0\ncharacter-pause=-1\n",
         settingsread::read},
        {"[writing]\nstroke-time=11\ncharacter-pause=soon\n", settingsread::read},
        {"[editor\ncharacter-size=100\n", settingsread::damaged},
        {"\x01\x02 binary garbage", settingsread::damaged},
    };
    // A bad value costs only its own key and the file still counts as read. A broken section
    // header makes the file damaged, so even the character-size=100 after it is not taken over. A
    // damaged file moves to path.bad with its bytes unchanged, and as two damaged cases follow
    // each other, the second has to replace the first one's .bad.
    for (const auto& c : cases) {
        writeall(path, c.text);
        usersettings s;
        EXPECT_EQ(readsettings(path, s), c.result) << c.text;
        EXPECT_EQ(s, usersettings{}) << c.text;
        if (c.result == settingsread::damaged) {
            EXPECT_EQ(access(path.c_str(), F_OK), -1);
            EXPECT_EQ(readbytes(path + ".bad"), c.text);
            EXPECT_FALSE(damagedsettingsmessage().empty());
        }
    }
}

TEST_F(usersettingstest, theExportChoicesComeBackFromTheFileAndBadOnesKeepTheirDefaults) {
    exportchoices chosen;
    chosen.folder = "/tmp/films";
    chosen.kind = ".webm";
    chosen.size = exportsizechoices - 1;
    chosen.part = 1;
    chosen.background = 1;
    chosen.speed = exportspeedchoices - 1;
    chosen.fit = false;
    chosen.loop = true;
    usersettings s;
    s.exportchoices = exportchoicekeys(chosen);
    ASSERT_TRUE(writesettings(path, s));
    usersettings back;
    ASSERT_EQ(readsettings(path, back), settingsread::read);
    exportchoices got;
    readexportchoices(back.exportchoices, got);
    EXPECT_EQ(got, chosen);
    // Each bad value leaves its choice as it was, the others read.
    const std::map<std::string, std::string> bad[] = {
        {{"folder", "relative/films"}},
        {{"kind", ".exe"}},
        {{"kind", "gif"}},
        {{"size", "4"}},
        {{"size", "-1"}},
        {{"size", "1x"}},
        {{"part", "2"}},
        {{"speed", "3"}},
        {{"background", ""}},
        {{"fit", "yes"}},
        {{"loop", "TRUE "}},
    };
    // Each map holds one key, so begin() names the case in the failure text. "1x" must not be read
    // as 1, and a kind needs its dot.
    for (const auto& keys : bad) {
        exportchoices c;
        readexportchoices(keys, c);
        EXPECT_EQ(c, exportchoices{}) << keys.begin()->first << "=" << keys.begin()->second;
    }
}
