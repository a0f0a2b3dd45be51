// quillarc-play, run as a program: the script language, its errors and its
// outputs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pngread.h"
#include "testprogram.h"

namespace {

struct result {
    int status;
    std::string out, err;
};

std::string readall(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs quillarc-play on a script in dir; standard output and error captured.
result play(const tempdir& dir, const std::string& script) {
    // The player sits beside the test program unless QUILLARC_BIN says otherwise.
    const char* bin = getenv("QUILLARC_BIN");
    std::string bindir =
        bin ? bin : std::filesystem::canonical("/proc/self/exe").parent_path().string();
    std::string player = bindir + "/quillarc-play";
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    std::string cmd =
        "cd '" + dir.path.string() + "' && '" + player + "' script.txt >out.txt 2>err.txt";
    int rc = system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readall(dir / "out.txt"),
            readall(dir / "err.txt")};
}

}  // namespace

TEST(player, runsTheWholeScriptLanguage) {
    tempdir dir;
    result r = play(dir,
                    "# a session\n"
                    "size 800 600\n"
                    "resize 900 640\n"
                    "move 10 10\n"
                    "move 20 20 held\n"
                    "click 300 400\n"
                    "wheel 300 400 -120\n"
                    "key Left shift\n"
                    "key F5 ctrl\n"
                    "key ShiftR\n"
                    "type   hi\\\\there\\n\n"
                    "clip 中文\\tok\n"
                    "key V ctrl\n"
                    "answer no\n"
                    "cancel\n"
                    "open /nonexistent\n"
                    "save /nonexistent\n"
                    "wait 250\n"
                    "shot picture.png\n"
                    "status\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(readpng(dir / "picture.png", pixels, w, h));
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 640);
    EXPECT_NE(r.out.find("|字符信息为22, 标志为2f"), std::string::npos) << r.out;  // Ctrl+V
}

TEST(player, stopsAtTheFirstBadLineNamingIt) {
    struct bad {
        const char* script;
        const char* says;
        int status = 2;
    } cases[] = {
        {"size 800 600\nfrobnicate\n", "line 2: unknown command 'frobnicate'"},
        {"click 10\n", "line 1: wrong number of arguments for click"},
        {"click ten 10\n", "line 1: bad number 'ten'"},
        {"size -5 10\n", "line 1: bad size '-5'"},
        {"size 99999 10\n", "line 1: bad size '99999'"},
        {"click 1 1\nsize 800 600\n", "line 2: size must come before every other command"},
        {"key Hyper\n", "line 1: unknown key 'Hyper'"},
        {"key A alt\n", "line 1: key NAME [shift] [ctrl]"},
        {"move 1 2 dragged\n", "line 1: move X Y [held]"},
        {"answer maybe\n", "line 1: answer yes, no or dismiss"},
        {"wait -1\n", "line 1: bad time"},
        {"wheel 1 2 99999\n", "line 1: bad wheel delta"},
        {"type \xff\n", "line 1: text is not UTF-8"},
        {"shot /nonexistent/dir/x.png\n", "line 1: cannot write", 1},  // a failure, not a bad line
        {"size 0 0\nshot x.png\n", "line 2: the canvas is empty"},
    };
    for (const bad& b : cases) {
        tempdir dir;
        result r = play(dir, b.script);
        EXPECT_EQ(r.status, b.status) << b.script;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << b.script << " said: " << r.err;
    }
}

TEST(player, waitsInProgramTimeAndPrintsTheStatusLine) {
    tempdir dir;
    // A whole flight (45 s of program time) replays quickly and ends with
    // the picture from before it.
    result r = play(dir,
                    "size 1280 800\n"
                    "shot before.png\n"
                    "click 756 95\n"
                    "wait 60000\n"
                    "shot after.png\n"
                    "status\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readall(dir / "before.png").size() > 0, true);
    std::vector<uint32_t> a, b;
    int32_t w, h;
    ASSERT_TRUE(readpng(dir / "before.png", a, w, h));
    ASSERT_TRUE(readpng(dir / "after.png", b, w, h));
    // Below the button bar (whose flash redrew the pressed button) the
    // picture is as before.
    for (int32_t y = 126; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            ASSERT_EQ(a[size_t(y) * w + x], b[size_t(y) * w + x]) << x << "," << y;
    EXPECT_EQ(r.out, "当前1行,1列,共0字节,共1行|左键单击，x=756,y=95\n");
    EXPECT_GT(readall(dir / "temp.txt").size(), 1000u);
}

// Scripted answers reach the program: a Save dialog answered with a path
// saves there, No to the question keeps the text and a cancelled dialog
// changes nothing, Yes saves before the Open dialog's file replaces the text.
TEST(player, scriptedAnswersDecideWhatTheDialogsDo) {
    tempdir dir;
    std::ofstream(dir / "in.txt", std::ios::binary) << "from file";
    // Buttons at 1280 wide: button k centred at x = 102 k + 42, y = 95.
    result r = play(dir,
                    "size 1280 800\n"
                    "clip hello\n"
                    "key V ctrl\n"
                    "save saved.txt\n"
                    "click 144 95\n"  // 保存: a new text asks for a name
                    "status\n"
                    "clip ++\n"
                    "key V ctrl\n"
                    "answer no\n"
                    "cancel\n"
                    "click 42 95\n"  // 读入: do not save; the dialog cancelled
                    "status\n"
                    "answer yes\n"
                    "open in.txt\n"
                    "click 42 95\n"  // 读入: save first, then read in.txt
                    "status\n"
                    "cancel\n"
                    "click 246 95\n"  // 另存, cancelled
                    "clip !\n"
                    "key V ctrl\n"
                    "save copy.txt\n"
                    "click 246 95\n"  // 另存 as copy.txt
                    "status\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readall(dir / "saved.txt"), "hello++");
    EXPECT_EQ(readall(dir / "in.txt"), "from file");
    EXPECT_EQ(readall(dir / "copy.txt"), "!from file");
    std::vector<std::string> lines;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line.substr(0, line.find('|')));
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0], "saved.txt（GBK，CR LF）");
    EXPECT_NE(lines[1].find("共7字节"), std::string::npos) << lines[1];  // the text as it was
    EXPECT_EQ(lines[2], "in.txt（GBK，CR LF）");
    EXPECT_EQ(lines[3], "copy.txt（GBK，CR LF）");
}
