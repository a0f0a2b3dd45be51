#include "app/controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/keyboard.h"
#include "editor/editview.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "ime/pyinput.h"
#include "testprogram.h"
#include "views/buttongroup.h"
#include "views/statusline.h"

namespace {

// The right half of the status line in UTF-8.
std::string right(testprogram& p) {
    return gbktoutf8(p.window().status.right, badbytes::drop);
}

std::vector<uint32_t> picture(testprogram& p) {
    const mybitmap& c = p.canvas();
    return std::vector<uint32_t>(c.pixels.get(), c.pixels.get() + size_t(c.width) * c.height);
}

// A view that records the events offered to it.
struct recorder final : amyview {
    std::vector<int32_t> types;
    bool claim = false;
    bool onevent(int32_t type, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        types.push_back(type);
        return claim;
    }
    void draw() override {}
};

// Runs the test inside its own directory (for "temp.txt").
struct inside {
    tempdir dir;
    std::string old;
    inside() {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : "/";
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
    }
    ~inside() { EXPECT_EQ(chdir(old.c_str()), 0); }
};

}  // namespace

TEST(controller, reportsEventsInTheExactFormats) {
    testprogram p(1280, 800);
    struct expect {
        int32_t type, a, b;
        const char* message;
    } cases[] = {
        {evclick, 10, 20, "|左键单击，x=10,y=20"},
        {evmove, -3, 7, "|鼠标移动，x=-3,y=7"},
        {evkey, 65, 0x1e, "|键按下键值为65, 标志为1e"},
        {evchar, -80, 0, "|字符信息为-80, 标志为0"},
        {evchar, 97, -1, "|字符信息为97, 标志为ffffffff"},
        {308, 0, 0, "|按钮308按下"},
    };
    for (const expect& e : cases) {
        p.window().onevent(e.type, e.a, e.b, 0, 0, 0);
        EXPECT_EQ(right(p), e.message);
    }
}

TEST(controller, dropsReservedTypesWithoutAWord) {
    testprogram p(1280, 800);
    recorder r;
    p.window().registerview(&r);
    p.window().status.showstatus("|before");
    for (int32_t t : {-1, 3, 50, 99, 102, 200, 299})
        EXPECT_FALSE(p.window().onevent(t, 1, 2, 3, 4, 0));
    EXPECT_EQ(p.window().status.right, "|before");
    EXPECT_TRUE(r.types.empty());
    // Unknown buttons go round every view and come back unclaimed.
    EXPECT_FALSE(p.window().onevent(312, 0, 0, 0, 0, 0));
    EXPECT_FALSE(p.window().onevent(999, 0, 0, 0, 0, 0));
    EXPECT_EQ(r.types, (std::vector<int32_t>{312, 999}));
    EXPECT_EQ(p.window().status.right, "|before");
}

TEST(controller, cyclesFontSizeAndWidth) {
    testprogram p(1280, 800);
    std::vector<std::string> fonts;
    for (int i = 0; i < 7; i++) {
        p.window().onevent(309, 0, 0, 0, 0, 0);
        fonts.push_back(right(p));
    }
    // Six steps: the five stroke styles and the brush.
    EXPECT_EQ(fonts, (std::vector<std::string>{"|字体2", "|字体3", "|字体4", "|字体5", "|字体0",
                                               "|字体1", "|字体2"}));
    // Width at the starting size 300.
    std::vector<std::string> widths;
    for (int i = 0; i < 5; i++) {
        p.window().onevent(311, 0, 0, 0, 0, 0);
        widths.push_back(right(p));
    }
    EXPECT_EQ(widths, (std::vector<std::string>{"|笔划粗细9.000000", "|笔划粗细4.500000",
                                                "|笔划粗细3.000000", "|笔划粗细18.000000",
                                                "|笔划粗细9.000000"}));
    std::vector<std::string> sizes;
    for (int i = 0; i < 5; i++) {
        p.window().onevent(310, 0, 0, 0, 0, 0);
        sizes.push_back(right(p));
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"|字号200", "|字号100", "|字号50", "|字号400",
                                               "|字号200"}));
    EXPECT_EQ(p.window().set.charsize, 200);
    EXPECT_DOUBLE_EQ(p.window().set.strokewidth, 12.0);  // the size resets the width to 6 %
}

TEST(controller, aNewProgramStartsTheCyclesAfresh) {
    {
        testprogram p(640, 480);
        p.window().onevent(310, 0, 0, 0, 0, 0);
        p.window().onevent(309, 0, 0, 0, 0, 0);
    }
    testprogram p(640, 480);
    EXPECT_EQ(p.window().set.charsize, 300);
    EXPECT_EQ(p.window().set.fontnumber, 1);
    p.window().onevent(310, 0, 0, 0, 0, 0);
    EXPECT_EQ(right(p), "|字号200");
}

TEST(replay, readsMovesAndPointsAsScanfWould) {
    int32_t x, y;
    double fx, fy;
    EXPECT_TRUE(parsemove("12,96\n", x, y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 96);
    EXPECT_TRUE(parsemove(" -5, +7 junk", x, y));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 7);
    EXPECT_FALSE(parsemove("185.937500,96.875000\n", x, y));
    EXPECT_FALSE(parsemove("12 ,3", x, y));
    EXPECT_FALSE(parsemove("12,", x, y));
    EXPECT_TRUE(parsemove("99999999999999999999,-99999999999999999999", x, y));
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);
    EXPECT_TRUE(parsepoint("185.937500,96.875000\n", fx, fy));
    EXPECT_DOUBLE_EQ(fx, 185.9375);
    EXPECT_TRUE(parsepoint("nan,inf", fx, fy));
    EXPECT_FALSE(parsepoint("abc,1", fx, fy));
    EXPECT_FALSE(parsepoint("1.5;2", fx, fy));
}

TEST(replay, drawsTheDumpShiftedAndStopsAtTheFirstBadLine) {
    testprogram p(600, 700);
    inside here;
    std::ofstream("temp.txt") << "1.000000,2.000000\n"  // from (200, 500)
                              << "10,20\n"
                              << "30.900000,20.000000\n"
                              << "oops\n"
                              << "0.000000,0.000000\n";
    p.window().onevent(308, 0, 0, 0, 0, 0);
    mybitmap& c = p.canvas();
    EXPECT_EQ(c.rows[500][200], 0xFF000000u);  // first segment from (200, 500)
    EXPECT_EQ(c.rows[502][201], 0xFF000000u);
    EXPECT_EQ(c.rows[520][210], 0xFF000000u);  // move to (10, 20), then a line to x 30
    EXPECT_EQ(c.rows[520][230], 0xFF000000u);
    EXPECT_NE(c.rows[520][231], 0xFF000000u);
    EXPECT_EQ(right(p), "|按钮308按下");
}

TEST(replay, survivesBadFiles) {
    testprogram p(300, 600);  // the replay's offset (200, 500) on the canvas
    inside here;
    auto run = [&](const std::string& content) {
        std::ofstream("temp.txt", std::ios::binary) << content;
        p.window().onevent(308, 0, 0, 0, 0, 0);
    };
    run("");  // empty: nothing drawn, only the message
    const std::vector<uint32_t> untouched = picture(p);
    // Files whose first line is bad draw nothing at all.
    std::string binary;
    for (int i = 0; i < 4096; i++) binary += char(i * 37);
    const std::string nothing[] = {
        "1,\n5.5,5.5\n",                             // missing fields
        std::string(100000, '7') + ",1\n5.5,5.5\n",  // an overlong line
        binary,                                      // starts with a zero byte
        "x1,1\n5.5,5.5\n",                           // not a number
    };
    for (const std::string& content : nothing) {
        run(content);
        EXPECT_TRUE(picture(p) == untouched) << content.substr(0, 20);
    }
    run("2147483647,2147483647\n-1e308,1e308\nnan,nan\ninf,-inf\n");  // huge numbers
    std::string many;
    for (int i = 0; i < 1000000; i++) many += i % 2 ? "5.000000,7.000000\n" : "1,1\n";
    run(many);  // a million lines: draws them all, quickly
    std::remove("temp.txt");
    p.window().onevent(308, 0, 0, 0, 0, 0);  // missing: nothing drawn
    EXPECT_EQ(right(p), "|按钮308按下");
}

// A point line draws a segment from the last point; a move line ("%d,%d")
// only moves; the first line that is neither ends the replay. Everything is
// shifted 200 right and 500 down.
TEST(replay, drawsPointsMovesOnAndStopsAtTheFirstBadLine) {
    testprogram p(320, 640);
    inside here;
    p.window().onevent(308, 0, 0, 0, 0, 0);  // nothing yet: the message only
    const std::vector<uint32_t> before = picture(p);
    std::ofstream("temp.txt", std::ios::binary) << "0,0\n"
                                                   "10.000000,0.000000\n"   // a segment
                                                   "50,50\n"                // a move
                                                   "60.000000,50.000000\n"  // a segment
                                                   "oops\n"
                                                   "20,80\n"
                                                   "30.000000,80.000000\n";  // never reached
    p.window().onevent(308, 0, 0, 0, 0, 0);
    const std::vector<uint32_t> after = picture(p);
    auto changed = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int n = 0;
        for (int32_t y = y0 + 500; y <= y1 + 500; y++)
            for (int32_t x = x0 + 200; x <= x1 + 200; x++) {
                size_t i = size_t(y) * 320 + size_t(x);
                n += before[i] != after[i];
            }
        return n;
    };
    EXPECT_EQ(changed(0, 0, 10, 0), 11);
    EXPECT_EQ(changed(50, 50, 60, 50), 11);
    EXPECT_EQ(changed(12, 2, 48, 48), 0);   // no segment to the move's point
    EXPECT_EQ(changed(15, 75, 35, 85), 0);  // nothing after the bad line
    EXPECT_EQ(changed(0, 0, 119, 139), 22);
}

TEST(buttonbar, laysOutTheButtonsAcrossTheWidth) {
    struct layout {
        int32_t width, left5, right5;
    } cases[] = {
        {1920, 156 * 5, 156 * 5 + 130},  // a = 26
        {3600, 1500, 1750},              // a = 50, proportional
        {4000, 1500, 1750},              // fixed 250 wide at a pitch of 300
        {72, 30, 35},                    // a = 1
    };
    for (const layout& l : cases) {
        testprogram p(l.width, 400);
        buttongroup* bar = p.dialog.buttonbar;
        ASSERT_EQ(bar->buttoncount, 12);
        EXPECT_EQ(bar->buttons[5]->port.left, l.left5) << l.width;
        EXPECT_EQ(bar->buttons[5]->port.right, l.right5) << l.width;
        EXPECT_EQ(bar->buttons[5]->port.top, 66);
        EXPECT_EQ(bar->buttons[5]->port.bottom, 125);
    }
}

TEST(buttonbar, hitsInsideTheEdgesAndTopRowOnly) {
    testprogram p(1920, 800);
    // Button 9 "字体": columns 1404 .. 1534.
    struct click {
        int32_t x, y;
        bool hit;
    } cases[] = {{1404, 90, false}, {1534, 90, false},  {1405, 66, true},
                 {1533, 124, true}, {1450, 125, false}, {1450, 65, false}};
    for (const click& c : cases) {
        p.window().status.showstatus("|none");
        p.window().onevent(evclick, c.x, c.y, 1, 0, 0);
        bool pressed = right(p) == "|字体2" || right(p) == "|字体3" || right(p) == "|字体4" ||
                       right(p) == "|字体0" || right(p) == "|字体1";
        EXPECT_EQ(pressed, c.hit) << c.x << "," << c.y << " " << right(p);
    }
}

TEST(buttonbar, pressFlashesThenRunsTheCommandInsideTheClick) {
    testprogram p(1920, 800);
    recorder editor;
    p.window().registerview(&editor);
    std::vector<uint32_t> faces;
    p.plat.onpresent = [&](const uint32_t* s, int32_t w, int32_t) {
        faces.push_back(s[80 * w + 1404 + 3]);  // inside button 9's face
    };
    EXPECT_TRUE(p.window().onevent(evclick, 1450, 90, 1, 0, 0));
    EXPECT_EQ(faces, (std::vector<uint32_t>{0xFF00FF00, 0xFFFFFFFF}));  // green, then white
    EXPECT_EQ(editor.types, (std::vector<int32_t>{309}));  // the press, never the click
    EXPECT_EQ(right(p), "|字体2");
}

TEST(buttonbar, labelsFitTheirButtons) {
    testprogram p(1920, 800);
    buttongroup& bar = *p.dialog.buttonbar;
    // "读入" in a 130-pixel button: w = h = 50 from x 15, y 4 of the button.
    mybitmap& c = p.canvas();
    int left = bar.buttons[0]->port.left, top = bar.buttons[0]->port.top;
    bool ink = false;
    for (int y = top + 4; y < top + 54; y++)
        for (int x = left + 15; x < left + 115; x++) ink |= c.rows[y][x] == 0xFF000000u;
    EXPECT_TRUE(ink);
    for (int y = top + 1; y < top + 59; y++)
        for (int x = left + 1; x < left + 14; x++) EXPECT_NE(c.rows[y][x], 0xFF000000u);
    // Long labels keep 49 bytes; a full bar takes no more buttons.
    buttongroup extra;
    extra.addbutton(std::string(80, 'x').c_str());
    EXPECT_EQ(strlen(extra.buttons[0]->label), 49u);
    for (int i = 0; i < 120; i++) extra.addbutton("b");
    EXPECT_EQ(extra.buttoncount, 100);
}

TEST(registry, takesAHundredViewsAndNoMore) {
    testprogram p(640, 480);
    std::vector<recorder> views(110);
    // The program's own views (the bar, the find line, the editor) come first.
    size_t own = size_t(p.window().viewcount);
    for (recorder& v : views) p.window().registerview(&v);
    EXPECT_EQ(p.window().viewcount, 100);
    p.window().onevent(312, 0, 0, 0, 0, 0);
    EXPECT_EQ(views[99 - own].types.size(), 1u);
    EXPECT_TRUE(views[100 - own].types.empty());
    // The pass ends at the first view that claims the event.
    views[1].claim = true;
    EXPECT_TRUE(p.window().onevent(313, 0, 0, 0, 0, 0));
    EXPECT_EQ(views[2].types.size(), 1u);
}

TEST(statusline, keepsBothHalvesAndRedrawsTheWholeLine) {
    testprogram p(1280, 800);
    p.window().status.showstatus(utf8togbk("当前1行", badbytes::drop));
    p.window().onevent(evmove, 10, 20, 0, 0, 0);
    EXPECT_EQ(gbktoutf8(p.window().status.text(), badbytes::drop), "当前1行|鼠标移动，x=10,y=20");
    p.window().status.showstatus("abc");
    EXPECT_EQ(gbktoutf8(p.window().status.text(), badbytes::drop), "abc|鼠标移动，x=10,y=20");
    p.window().status.showstatus("|");
    EXPECT_EQ(p.window().status.text(), "abc|");
    p.window().status.showstatus("");
    EXPECT_EQ(p.window().status.text(), "|");
    // Drawn: the frame's corner is yellow and the face white.
    EXPECT_EQ(p.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(p.pixel(40, 30) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(statusline, remembersMessagesGivenBeforeItExists) {
    headlessplatform plat;
    CquillarcDlg d(plat);
    d.window.status.showstatus("|early");
    d.oninitdialog(640, 480);
    EXPECT_EQ(d.window.status.right, "|early");  // shown with the editor's first message
    d.window.status.showstatus("left");
    EXPECT_EQ(d.window.status.text(), "left|early");
    plat.shutdown();
}

TEST(replay, readsTheProgramsDumpAndRefusesAnythingButARegularFile) {
    tempdir dir;
    programfiles files;
    files.strokedump = dir / "temp.txt";
    testprogram p(300, 600, files);
    writebytes(dir / "good.txt", "0,0\n10.000000,0.000000\n");
    struct {
        const char* what;
        std::function<void()> make;
        const char* says;
        bool draws;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo((dir / "temp.txt").c_str(), 0600), 0); },
         "不是普通文件，不能显示", false},
        {"a link", [&] { std::filesystem::create_symlink(dir / "good.txt", dir / "temp.txt"); },
         "不是普通文件，不能显示", false},
        {"a folder", [&] { std::filesystem::create_directory(dir / "temp.txt"); },
         "不是普通文件，不能显示", false},
        {"the dump", [&] { std::filesystem::copy_file(dir / "good.txt", dir / "temp.txt"); }, "",
         true},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(dir / "temp.txt");
        c.make();
        p.canvas().fill(0xFFFFFFFF);
        p.window().status.showstatus("");
        p.window().onevent(308, 0, 0, 0, 0, 0);  // returns: nothing waits on a FIFO
        EXPECT_EQ(p.canvas().rows[500][205] == 0xFF000000u, c.draws) << c.what;
        std::string said = gbktoutf8(p.window().status.left, badbytes::drop);
        if (*c.says)
            EXPECT_EQ(said, dir / "temp.txt" + c.says) << c.what;
        else
            EXPECT_EQ(said.find("不能"), std::string::npos) << c.what;
    }
}

namespace {

// Presses a chord on the program's keyboard: Ctrl and left Shift around a
// key of the table.
deskcommand presskeys(testprogram& p, const char* key, bool ctrl = false, bool shift = false) {
    keyboard& keys = p.plat.keys;
    amybitmapwin& w = p.window();
    if (ctrl) keys.press(w, findkey("CtrlL"), -1, 0);
    if (shift) keys.press(w, findkey("ShiftL"), -1, 0);
    deskcommand c = keys.press(w, findkey(key), -1, 0);
    keys.release(findkey(key), -1);
    if (shift) keys.release(findkey("ShiftL"), -1);
    if (ctrl) keys.release(findkey("CtrlL"), -1);
    p.plat.settle();
    return c;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// The window's own commands from their keys: the same cycles as the buttons.
TEST(controllerkeys, functionKeysCycleFontSizeAndWidth) {
    testprogram p(1280, 800);
    const struct {
        const char* key;
        const char* status;
    } cases[] = {
        {"F7", "|字体2"}, {"F8", "|字号200"}, {"F9", "|笔划粗细6.000000"}, {"F7", "|字体3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(presskeys(p, c.key), deskcommand::none);
        EXPECT_EQ(right(p), c.status) << c.key;
    }
}

TEST(controllerkeys, f5FliesTheCursorLine) {
    testprogram p(640, 480);
    inside here;
    EXPECT_FALSE(p.window().flight.flightbusy);
    presskeys(p, "F5");
    p.plat.advance(1000);
    EXPECT_TRUE(p.window().flight.flightbusy);
}

// The editor's file commands from their keys, with their questions: the
// file written by Ctrl+Shift+S, Ctrl+S and read by Ctrl+O; Ctrl+N and
// Ctrl+W clear only after a Yes to their question.
TEST(controllerkeys, fileCommandsRunWithTheirQuestions) {
    testprogram p(1280, 800);
    inside here;
    editview& e = *p.dialog.editor;
    presskeys(p, "ShiftR");  // English
    p.dialog.inputmethod()->fullwidth = false;
    auto type = [&](const char* s) {
        for (const char* c = s; *c; c++) p.window().onchar(uint8_t(*c), 1, 0);
    };
    type("abc");
    const std::string a = (here.dir.path / "a.txt").string();
    p.plat.answers.push_back({headlessplatform::answer::path, a});
    presskeys(p, "S", true, true);
    EXPECT_EQ(slurp(a), "abc");
    type("d");
    presskeys(p, "S", true);
    EXPECT_EQ(slurp(a), "abcd");
    // Changed, then cleared: the question dismissed or answered No keeps
    // the text; Yes clears it.
    type("e");
    for (const char* key : {"N", "W"}) {
        p.plat.answers.push_back({headlessplatform::answer::dismiss, ""});
        presskeys(p, key, true);
        EXPECT_EQ(std::string(e.text.get(), size_t(e.length)), "abcde") << key;
        p.plat.answers.push_back({headlessplatform::answer::no, ""});
        presskeys(p, key, true);
        EXPECT_EQ(e.length, 5) << key;
    }
    EXPECT_EQ(p.plat.questions.size(), 4u);
    p.plat.answers.push_back({headlessplatform::answer::yes, ""});
    presskeys(p, "W", true);
    EXPECT_EQ(e.length, 0);
    // Ctrl+O reads the file back (unchanged text: no question).
    p.plat.answers.push_back({headlessplatform::answer::path, a});
    presskeys(p, "O", true);
    EXPECT_EQ(std::string(e.text.get(), size_t(e.length)), "abcd");
    EXPECT_EQ(p.plat.questions.size(), 5u);
    // The desktop's commands come back to the desktop and change nothing.
    EXPECT_EQ(presskeys(p, "Q", true), deskcommand::quit);
    EXPECT_EQ(presskeys(p, "E", true), deskcommand::exportdialog);
    EXPECT_EQ(presskeys(p, "F10"), deskcommand::menu);
    EXPECT_EQ(e.length, 4);
}
