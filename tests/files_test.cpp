#include "editor/files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "editortesting.h"
#include "testfiles.h"

namespace {

namespace fs = std::filesystem;

using answer = headlessplatform::answer;

// The names in a folder.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct fileprogram : editorprogram {
    using editorprogram::editorprogram;
    void answerpath(const std::string& path) { p.plat.answers.push_back({answer::path, path}); }
    void answeryes() { p.plat.answers.push_back({answer::yes, ""}); }
    void answerno() { p.plat.answers.push_back({answer::no, ""}); }
    void answercancel() { p.plat.answers.push_back({answer::cancel, ""}); }
    // The questions asked, in UTF-8.
    std::vector<std::string> questions() {
        std::vector<std::string> out;
        for (const std::string& q : p.plat.questions) out.push_back(gbktoutf8(q, badbytes::drop));
        return out;
    }
    void open(const std::string& path) {
        answerpath(path);
        button(0);
    }
};

// Fails after `allowed` bytes, as a full disk does.
size_t allowed = 0;
ssize_t failingwrite(int fd, const void* data, size_t n) {
    if (allowed == 0) {
        errno = ENOSPC;
        return -1;
    }
    size_t k = std::min(n, allowed);
    allowed -= k;
    return ::write(fd, data, k);
}

// Fails every write with the given errno.
int failerrno = 0;
ssize_t refusingwrite(int, const void*, size_t) {
    errno = failerrno;
    return -1;
}

// The user that permission tests run as when the tests run as root, for
// whom the file system checks no permission bits.
constexpr uid_t otheruser = 65534;
constexpr gid_t othergroup = 65534;

// Runs body as a user whom permission bits bind: in a child process that
// has become otheruser when the tests run as root, else here. body's result
// comes back; -1 when the child could not change user or did not end.
int asuser(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(othergroup) != 0 || setuid(otheruser) != 0)
            _exit(255);
        _exit(body() & 0x7F);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// The folder of a test opened to everyone, so that otheruser reaches it.
void opentoall(const tempdir& dir) {
    fs::permissions(dir.path, fs::perms::all);
}

ino_t inode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// --- line breaks and characters --------------------------------------------

TEST(tocrlf, repairsLineBreaksAndPairsHighBytes) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},  // a lone CR is a break too
        {"\r\r\n", "\r\n\r\n"},
        {"\xD6\xD0", "\xD6\xD0"},
        {"a\xD6", "a\xD6\xD6"},      // last byte: doubled
        {"\x81\x40z", "\x81\x40z"},  // GBK with a low second byte
        {"\x81\x7E", "\x81\x7E"},
        {"\x81\x7F", "\x81\x81\x7F"},                // no character: doubled
        {std::string("\xD6\n", 2), "\xD6\xD6\r\n"},  // never swallows a line break
        {std::string("\xD6\x00", 2), std::string("\xD6\xD6\x00", 3)},
        {"\xB0\xA1\xD6", "\xB0\xA1\xD6\xD6"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tocrlf(c.in.data(), int32_t(c.in.size())), c.out);
    EXPECT_EQ(tocrlf("abc", 0), "");
    EXPECT_EQ(tocrlf("abc", -1), "");
}

// --- loading and saving ------------------------------------------------------

TEST(editorfiles, loadsLfAndLoneCrFilesAsCrLfAndSavesEachLinesOwnBreak) {
    tempdir dir;
    fileprogram t;
    writebytes(dir / "lf.txt", "one\ntwo\rthree\n");
    t.open(dir / "lf.txt");
    EXPECT_EQ(t.text(), "one\r\ntwo\r\nthree\r\n");  // a lone CR is a line break too
    EXPECT_EQ(t.e.cursor, 0);
    EXPECT_FALSE(t.e.changed());
    // The path alone after the load message, with the file's form.
    EXPECT_EQ(t.status(), dir / "lf.txt" + "（GBK，混合换行）");
    EXPECT_EQ(t.e.moveskip, 100);
    // Save at once: unchanged.
    t.button(1);
    EXPECT_EQ(t.status(), "文件未改，取消保存");
    EXPECT_EQ(readbytes(dir / "lf.txt"), "one\ntwo\rthree\n");
    // A change, then Save keeps every line's own break.
    t.type("x");
    t.button(1);
    EXPECT_EQ(readbytes(dir / "lf.txt"), "xone\ntwo\rthree\n");
    EXPECT_EQ(t.status(), "文件" + dir / "lf.txt" + "已保存，共18字节（GBK，混合换行）");
    EXPECT_FALSE(t.e.changed());
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"lf.txt"});  // no leftovers
}

TEST(editorfiles, mixedLineBreaksStayAsTheyWereLineByLine) {
    tempdir dir;
    fileprogram t;
    // Each case: what is done to "a\r\nb\nc\rd" (cursor at the start), and the file saved.
    struct {
        const char* what;
        std::function<void()> edit;
        std::string saved;
    } cases[] = {
        {"a character typed", [&] { t.type("x"); }, "xa\r\nb\nc\rd"},
        {"a new line: the first break's style",
         [&] {
             t.at(1);
             t.type("\n");
         },
         "a\r\n\r\nb\nc\rd"},
        {"the line b taken out",
         [&] {
             t.at(3, 5);
             t.e.deleterange();
         },
         "a\r\nc\rd"},
        {"the line b taken out and put back by undo",
         [&] {
             t.at(3, 5);
             t.e.deleterange();
             t.e.undoedit();
         },
         "a\r\nb\nc\rd"},
        {"everything cleared and given back by undo",
         [&] {
             t.e.cleartext();
             t.e.undoedit();
             t.type("x");
         },
         "xa\r\nb\nc\rd"},
    };
    for (auto& c : cases) {
        writebytes(dir / "m.txt", "a\r\nb\nc\rd");
        t.open(dir / "m.txt");
        ASSERT_EQ(t.text(), "a\r\nb\r\nc\r\nd") << c.what;
        c.edit();
        t.button(1);
        EXPECT_EQ(readbytes(dir / "m.txt"), c.saved) << c.what;
    }
}

TEST(editorfiles, saveOnANewTextAsksForANameThenUsesIt) {
    tempdir dir;
    fileprogram t;
    t.button(1);
    EXPECT_EQ(t.status(), "内容为零不保存");
    t.type("ab\n" + g("中"));
    t.answerpath(dir / "new.txt");
    t.button(1);
    EXPECT_EQ(readbytes(dir / "new.txt"), "ab\r\n" + g("中"));
    EXPECT_EQ(t.status(), dir / "new.txt" + "（GBK，CR LF）");
    EXPECT_EQ(std::string(t.e.filename.get()), dir / "new.txt");
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions() & fs::perms::all,
              fs::perms(0666 & ~mask) & fs::perms::all);
    t.type("c");
    t.button(1);  // no dialog now
    EXPECT_TRUE(t.p.plat.answers.empty());
    EXPECT_EQ(readbytes(dir / "new.txt"), "ab\r\n" + g("中") + "c");
    // Save as: the message names the new file, then the path alone.
    t.answerpath(dir / "other.txt");
    t.button(2);
    EXPECT_EQ(readbytes(dir / "other.txt"), "ab\r\n" + g("中") + "c");
    EXPECT_EQ(t.status(), dir / "other.txt" + "（GBK，CR LF）");
    t.answercancel();
    t.type("d");
    t.button(2);
    EXPECT_TRUE(t.e.changed());
}

TEST(editorfiles, clearAsksOnlyForAChangedText) {
    tempdir dir;
    fileprogram t;
    writebytes(dir / "a.txt", "abc");
    t.open(dir / "a.txt");
    t.button(3);  // unchanged: no question
    EXPECT_TRUE(t.questions().empty());
    EXPECT_EQ(t.e.length(), 0);
    EXPECT_EQ(std::string(t.e.filename.get()), "");
    t.type("xyz");
    t.answerno();
    t.button(3);
    EXPECT_EQ(t.questions(), std::vector<std::string>{"放弃当前的内容吗？"});
    EXPECT_EQ(t.text(), "xyz");
    t.answeryes();
    t.button(3);
    EXPECT_EQ(t.e.length(), 0);
}

TEST(editorfiles, openOffersToSaveAndKeepsTheTextWhenTheSaveDoesNotHappen) {
    tempdir dir;
    fileprogram t;
    writebytes(dir / "a.txt", "file");
    t.type("mine");
    t.answeryes();
    t.answercancel();  // the save dialog
    t.open(dir / "a.txt");
    EXPECT_EQ(t.text(), "mine");
    EXPECT_EQ(t.questions(), std::vector<std::string>{"保存当前的内容吗？"});
    EXPECT_EQ(t.p.plat.answers.size(), 1u);  // the open dialog never came
    t.p.plat.answers.clear();
    // No: the text is given up.
    t.answerno();
    t.open(dir / "a.txt");
    EXPECT_EQ(t.text(), "file");
    // Yes with a name: saved, then loaded.
    t.type("2");
    t.answeryes();
    writebytes(dir / "b.txt", "bee");
    t.open(dir / "b.txt");  // a.txt has a name: saved without a dialog
    EXPECT_EQ(readbytes(dir / "a.txt"), "2file");
    EXPECT_EQ(t.text(), "bee");
}

TEST(editorfiles, filesOpenedSavedOrDroppedAreRecordedAsRecentUnderTheirNames) {
    tempdir dir;
    fileprogram t;
    writebytes(dir / "a.txt", "file");
    t.open(dir / "a.txt");
    t.type("1");
    t.button(1);  // 保存: under the name it has
    t.answerpath(dir / "b.txt");
    t.button(2);  // 另存
    t.answerno();
    t.open(dir / "missing.txt");  // nothing read, nothing recorded
    EXPECT_EQ(t.p.plat.recent,
              (std::vector<std::string>{dir / "a.txt", dir / "a.txt", dir / "b.txt"}));

    // A dropped file: the question about a changed text first; dismissed,
    // nothing is opened.
    t.p.plat.recent.clear();
    writebytes(dir / "c.txt", "sea");
    t.type("2");
    t.e.dropfile(dir / "c.txt");
    EXPECT_EQ(t.text(), "12file");
    EXPECT_EQ(t.questions(), std::vector<std::string>{"保存当前的内容吗？"});
    EXPECT_TRUE(t.p.plat.recent.empty());
    t.answerno();
    t.e.dropfile(dir / "c.txt");
    EXPECT_EQ(t.text(), "sea");
    EXPECT_EQ(t.p.plat.recent, std::vector<std::string>{dir / "c.txt"});
}

TEST(editorfiles, badFilesToLoadLeaveTheTextAlone) {
    tempdir dir;
    fileprogram t;
    t.type("keep");
    fs::create_directory(dir / "folder");
    struct {
        std::string path, message;
    } cases[] = {
        {dir / "missing.txt", "不能读入文件" + dir / "missing.txt"},
        {dir / "folder", dir / "folder" + "不是普通文件，不能读入"},
        {"/dev/zero", "/dev/zero不是普通文件，不能读入"},
        {"/" + std::string(499, 'x'), "路径太长，不能读入"},
    };
    for (const auto& c : cases) {
        t.answerno();
        t.open(c.path);
        EXPECT_EQ(t.text(), "keep") << c.path;
        EXPECT_EQ(t.status(), c.message);
    }
}

TEST(editorfiles, failedSavesSaySoAndKeepTheTextChanged) {
    tempdir dir;
    fs::create_directory(dir / "folder");
    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    struct {
        std::string path, message;
    } cases[] = {
        {dir / "nofolder/a.txt", "文件" + dir / "nofolder/a.txt" + "保存失败：路径不存在"},
        {dir / "folder", dir / "folder" + "不是普通文件，不能保存"},
        {"/dev/full", "/dev/full不是普通文件，不能保存"},
        {dir / std::string(500, 'x'), "路径太长，不能保存"},
    };
    for (const auto& c : cases) {
        fileprogram t;
        t.type("text");
        t.answerpath(c.path);
        t.button(1);
        EXPECT_EQ(t.status(), c.message) << c.path;
        EXPECT_TRUE(t.e.changed());
        EXPECT_EQ(std::string(t.e.filename.get()), "");
    }
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"folder"});
}

TEST(editorfiles, aWriteThatFailsPartWayLeavesTheOldFileWhole) {
    tempdir dir;
    fileprogram t;
    writebytes(dir / "a.txt", "old content");
    t.open(dir / "a.txt");
    t.put(std::string(3000, '1'));
    allowed = 1000;
    t.e.savewrite = failingwrite;
    t.button(1);
    EXPECT_EQ(readbytes(dir / "a.txt"), "old content");
    EXPECT_EQ(t.status(), "文件" + dir / "a.txt" + "保存失败：磁盘空间不足");
    EXPECT_TRUE(t.e.changed());
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"a.txt"});
    // Room again: the same Save goes through.
    t.e.savewrite = ::write;
    t.button(1);
    EXPECT_EQ(readbytes(dir / "a.txt"), std::string(3000, '1'));
    EXPECT_FALSE(t.e.changed());
}

TEST(editorfiles, aFileSizeLimitFailsTheSaveToo) {
    tempdir dir;
    fileprogram t;
    t.put(std::string(5000, '1'));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldsignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    t.answerpath(dir / "a.txt");
    t.button(1);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldsignal);
    EXPECT_EQ(t.status(), "文件" + dir / "a.txt" + "保存失败：文件太大");
    EXPECT_TRUE(listing(dir.path).empty());
    EXPECT_TRUE(t.e.changed());
}

TEST(editorfiles, savingThroughASymbolicLinkKeepsTheLinkAndTheMode) {
    tempdir dir;
    fs::create_directory(dir / "real");
    writebytes(dir / "real/target.txt", "old");
    fs::permissions(dir / "real/target.txt", fs::perms(0640));
    fs::create_symlink("real/target.txt", dir / "link.txt");
    fileprogram t;
    t.open(dir / "link.txt");
    t.type("new ");
    t.button(1);
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "real/target.txt");
    EXPECT_EQ(readbytes(dir / "real/target.txt"), "new old");
    EXPECT_EQ(fs::status(dir / "real/target.txt").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(t.status(), "文件" + dir / "link.txt" + "已保存，共7字节（GBK，CR LF）");
    // A link that leads nowhere gets its file made, after a Yes.
    fs::create_symlink("real/made.txt", dir / "dangling.txt");
    t.answerpath(dir / "dangling.txt");
    t.answeryes();
    t.button(2);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_EQ(readbytes(dir / "real/made.txt"), "new old");
}

TEST(editorfiles, closingAsksToSaveAChangedText) {
    tempdir dir;
    {
        fileprogram t;
        EXPECT_TRUE(t.p.dialog.mayclose());  // nothing to lose: no question
        EXPECT_TRUE(t.questions().empty());
        t.type("a");
        t.answerno();
        EXPECT_TRUE(t.p.dialog.mayclose());
        t.answeryes();
        t.answercancel();
        EXPECT_FALSE(t.p.dialog.mayclose());  // the save dialog cancelled: stay
        t.answeryes();
        t.answerpath(dir / "nofolder/a.txt");
        EXPECT_FALSE(t.p.dialog.mayclose());  // the save failed: stay
        t.answeryes();
        t.answerpath(dir / "a.txt");
        EXPECT_TRUE(t.p.dialog.mayclose());
        EXPECT_EQ(readbytes(dir / "a.txt"), "a");
        EXPECT_EQ(t.questions().size(), 4u);
    }
    {
        fileprogram t;
        t.open(dir / "a.txt");
        t.type("b");
        t.answeryes();
        EXPECT_TRUE(t.p.dialog.mayclose());  // a file already: no dialog
        EXPECT_EQ(readbytes(dir / "a.txt"), "ba");
    }
}

// --- clipboard ------------------------------------------------------------------

TEST(editorclipboard, copyCutAndPaste) {
    fileprogram t;
    t.put("ab\r\ncd");
    t.at(1);
    t.send(evchar, 3);  // an empty selection copies nothing
    EXPECT_FALSE(t.p.plat.cliphastext);
    t.at(3, 1);  // b through the line break
    t.button(4);
    EXPECT_EQ(t.p.plat.clipboard, "b\n");  // line breaks LF on the clipboard
    t.at(3, 4);                            // from a line break: its CR too
    t.send(evchar, 24);
    EXPECT_EQ(t.p.plat.clipboard, "\nc");
    EXPECT_EQ(t.text(), "abd");
    EXPECT_EQ(t.e.cursor, 2);
    // Paste of lone LFs inserts CR LF pairs, the cursor after them.
    t.p.plat.clipboard = "x\ny中";
    t.send(evchar, 22);
    EXPECT_EQ(t.text(), "abx\r\ny" + g("中") + "d");
    EXPECT_EQ(t.e.cursor, 8);
    // Paste over a selection replaces it.
    t.p.plat.clipboard = "Q";
    t.at(0, 1);
    t.button(5);
    EXPECT_EQ(t.text(), "Qx\r\ny" + g("中") + "d");
    EXPECT_EQ(t.e.cursor, 1);
    // An empty clipboard only removes the selection.
    t.p.plat.cliphastext = false;
    t.at(0, 1);
    t.button(5);
    EXPECT_EQ(t.text(), "\r\ny" + g("中") + "d");
    // At a line's end the paste goes in front of the break.
    t.p.plat.cliphastext = true;
    t.p.plat.clipboard = "z";
    t.at(1);
    t.button(5);
    EXPECT_EQ(t.text(), "z\r\ny" + g("中") + "d");
    EXPECT_EQ(t.e.cursor, 1);  // on the CR: the line's end
    // Cut from a line break through a two-byte character.
    t.at(4, 2);
    t.button(6);
    EXPECT_EQ(t.p.plat.clipboard, "\ny中");
    EXPECT_EQ(t.text(), "zd");
}

TEST(editorclipboard, pasteTakesEveryBreakAndSaysWhatItLeftOutOrReplaced) {
    struct {
        std::string clipboard, text, says;
    } cases[] = {
        {"a\r\nb", "a\r\nb", ""},
        {"a\nb", "a\r\nb", ""},
        {"a\rb", "a\r\nb", ""},
        {std::string("a\0b\0", 4), "ab", "粘贴了2字节：2个NUL字节没有粘贴"},
        {"a\xFF\xFE"
         "b",
         "a□□b", "粘贴了6字节：2处不是UTF-8的字节已换成□"},
        // A character GBK lacks comes in whole, in four bytes.
        {std::string("\0x\xC3y", 4) + "😀", "x□y😀",
         "粘贴了8字节：1个NUL字节没有粘贴，1处不是UTF-8的字节已换成□"},
    };
    for (auto& c : cases) {
        fileprogram t;
        t.p.plat.clipboard = c.clipboard;
        t.p.plat.cliphastext = true;
        t.button(5);
        EXPECT_EQ(gbktoutf8(t.text(), badbytes::drop), c.text) << c.clipboard;
        EXPECT_EQ(c.says.empty() ? "" : t.status(), c.says) << c.clipboard;
    }
}

TEST(editorcapacity, pasteIsCutAtACharacterBoundary) {
    fileprogram t(4000, 383);
    const int32_t capacity = 100000;
    t.e.text.setcapacity(capacity);
    t.put(std::string(capacity - 3, '1'));
    t.at(0);
    t.p.plat.clipboard = "中中";
    t.p.plat.cliphastext = true;
    t.button(5);
    EXPECT_EQ(t.e.length(), capacity - 1);
    EXPECT_EQ(t.text().substr(0, 3), g("中") + "1");
    EXPECT_EQ(t.status(), "内容已满，只粘贴了2字节");
    t.p.plat.clipboard = "中";
    t.button(5);
    EXPECT_EQ(t.e.length(), capacity - 1);
    EXPECT_EQ(t.status(), "内容已满，不能粘贴");
}

TEST(editorcapacity, pasteIntoAFullLineTableNeverHappens) {
    // A text of line breaks up to the buffer: the paste is cut by bytes
    // alone, never by display lines.
    fileprogram t;
    std::string s;
    for (int32_t i = 0; i < 200000; i++) s += "\r\n";
    t.put(s);
    t.at(t.e.length());
    std::string clip;
    for (int i = 0; i < 20; i++) clip += "a\n";
    t.p.plat.clipboard = clip;
    t.p.plat.cliphastext = true;
    t.button(5);
    EXPECT_EQ(t.e.length(), int32_t(s.size()) + 20 * 3);
    EXPECT_EQ(t.e.linecount(), 200000 + 21);
}

TEST(editorcapacity, loadsUpToTheCapacityAndRefusesMore) {
    tempdir dir;
    const int32_t capacity = 1000000;
    {
        fileprogram t(4000, 383);
        t.e.text.setcapacity(capacity);
        writebytes(dir / "full.txt", std::string(capacity, '1'));
        t.open(dir / "full.txt");
        EXPECT_EQ(t.e.length(), capacity);
        writebytes(dir / "over.txt", std::string(capacity + 1, '1'));
        t.open(dir / "over.txt");
        EXPECT_EQ(t.e.length(), capacity);
        EXPECT_EQ(t.status(), "文件" + dir / "over.txt" + "太大，不能读入");
        // LF to CR LF makes this one too long.
        writebytes(dir / "lf.txt", std::string(600000, '\n'));
        t.open(dir / "lf.txt");
        EXPECT_EQ(std::string(t.e.filename.get()), dir / "full.txt");
    }
    // As many display lines as the file has bytes, in a narrow editor.
    fileprogram narrow;
    narrow.e.text.setcapacity(capacity);
    writebytes(dir / "lines.txt", std::string(capacity / 2, '\n'));
    narrow.open(dir / "lines.txt");
    EXPECT_EQ(narrow.e.length(), capacity);
    EXPECT_EQ(narrow.e.linecount(), capacity / 2 + 1);
}

// 600 KB of Chinese at the start-up size needs more than 100,000 display
// lines (three characters a line): it loads, and stays editable.
TEST(editorcapacity, aLongChineseFileLoadsAtTheStartUpSize) {
    tempdir dir;
    fileprogram t(1280, 800, 300);
    ASSERT_EQ(t.e.columns, 7);
    std::string s;
    for (int32_t i = 0; i < 300000; i++) s += g("中");
    writebytes(dir / "long.txt", s);
    t.open(dir / "long.txt");
    EXPECT_EQ(t.e.length(), 600000);
    EXPECT_EQ(t.e.linecount(), 100000);
    t.at(t.e.length());
    t.type(g("文"));
    EXPECT_EQ(t.text(), s + g("文"));
    t.answerpath(dir / "copy.txt");
    t.button(2);
    EXPECT_EQ(readbytes(dir / "copy.txt"), s + g("文"));
}

// A 60 MB novel in GBK opens whole, takes a character at each end and is
// saved byte for byte as it was but for those two.
TEST(largefile, sixtyMegabytesOpenEditAndSaveByteExact) {
    tempdir dir;
    std::string line =
        g("第一章　山中有一座古老的寺庙，") + "Quill 2024\t" + g("长夜未央。") + "\r\n";
    std::string s;
    s.reserve(60000000 + line.size());
    while (s.size() < 60000000) s += line;
    writebytes(dir / "novel.txt", s);
    fileprogram t(1280, 800, 50);
    t.open(dir / "novel.txt");
    ASSERT_EQ(t.e.length(), int32_t(s.size()));
    EXPECT_FALSE(t.e.changed());
    t.at(0);
    t.type(g("序"));
    t.at(t.e.length());
    t.type("END");
    EXPECT_TRUE(t.e.changed());
    EXPECT_EQ(t.e.line, t.e.linecount() - 1);
    t.button(1);
    std::string back = readbytes(dir / "novel.txt");
    EXPECT_EQ(back.size(), s.size() + 5);
    EXPECT_TRUE(back == g("序") + s + "END");  // no diff of megabytes
    EXPECT_FALSE(t.e.changed());
}

// --- faults that lost or changed text ----------------------------------------

// "另存" with a name that exists asks before replacing it; No brings the
// dialog back, a dismissed question or a cancelled dialog writes nothing.
TEST(editorfiles, saveAsReplacesAnExistingFileOnlyAfterAYes) {
    tempdir dir;
    writebytes(dir / "notes.txt", "old");
    fileprogram t;
    t.type("new");
    t.answerpath(dir / "notes.txt");
    t.answerno();
    t.answercancel();
    t.button(2);
    EXPECT_EQ(readbytes(dir / "notes.txt"), "old");
    EXPECT_EQ(t.questions(),
              std::vector<std::string>{"文件" + dir / "notes.txt" + "已存在，要替换它吗？"});
    t.answerpath(dir / "notes.txt");
    t.p.plat.answers.push_back({answer::dismiss, ""});
    t.button(2);
    EXPECT_EQ(readbytes(dir / "notes.txt"), "old");
    EXPECT_TRUE(t.p.plat.answers.empty());
    // No, then another name.
    t.answerpath(dir / "notes.txt");
    t.answerno();
    t.answerpath(dir / "other.txt");
    t.button(2);
    EXPECT_EQ(readbytes(dir / "notes.txt"), "old");
    EXPECT_EQ(readbytes(dir / "other.txt"), "new");
    t.answerpath(dir / "notes.txt");
    t.answeryes();
    t.button(2);
    EXPECT_EQ(readbytes(dir / "notes.txt"), "new");
}

// Dismissing "保存当前的内容吗？" (Escape, the close button) cancels what
// asked it: the close, or the open.
TEST(editorfiles, aDismissedQuestionKeepsTheText) {
    tempdir dir;
    writebytes(dir / "other.txt", "other");
    fileprogram t;
    t.type("mine");
    t.p.plat.answers.push_back({answer::dismiss, ""});
    EXPECT_FALSE(t.p.dialog.mayclose());
    EXPECT_TRUE(t.p.dialog.mayclose() == false);  // no answer at all: dismissed too
    t.p.plat.answers.push_back({answer::dismiss, ""});
    t.answerpath(dir / "other.txt");
    t.button(0);
    EXPECT_EQ(t.text(), "mine");
    t.p.plat.answers.clear();
    t.answerno();
    EXPECT_TRUE(t.p.dialog.mayclose());
}

// Typing at the end of a line that is not the last, then Backspace: the
// typed character goes, the line break stays CR LF, in the text and on disk.
TEST(editorfiles, backspaceAfterTypingAtALinesEndKeepsItsBreak) {
    tempdir dir;
    fileprogram t;
    t.type("ab\ncd");
    t.at(0);
    t.key(vkend);  // on the first line's LF
    t.type("xy");
    t.send(evchar, 8);
    EXPECT_EQ(t.text(), "abx\r\ncd");
    t.send(evchar, 8);
    t.send(evchar, 8);
    EXPECT_EQ(t.text(), "a\r\ncd");
    t.answerpath(dir / "a.txt");
    t.button(1);
    EXPECT_EQ(readbytes(dir / "a.txt"), "a\r\ncd");
}

// Loading keeps every byte that is not a line break: lone lead bytes stay
// lone, a high byte before ASCII is not doubled; an edit and a save change
// only the edit.
TEST(editorfiles, loadingKeepsBytesThatAreNotLineBreaks) {
    tempdir dir;
    const std::string raw =
        "\xB0 1\xB0\r\n\x81"
        "7\xD6\xD0\xB0";
    writebytes(dir / "odd.txt", raw);
    fileprogram t;
    t.open(dir / "odd.txt");
    EXPECT_EQ(t.text(), raw);
    t.at(t.e.length());
    t.type("z");
    t.button(1);
    EXPECT_EQ(readbytes(dir / "odd.txt"), raw + "z");
}

// Copy puts whole characters on the clipboard in UTF-8; paste keeps what
// GBK cannot hold in four bytes, and copy gives it back.
TEST(editorclipboard, copyAndPasteNeverSplitACharacter) {
    fileprogram t;
    t.put("\xA3\xA0\xD6\xD0\xA3\xA0");  // "　中　" as the input method types it
    t.at(4, 0);
    t.button(4);
    EXPECT_EQ(t.p.plat.clipboard, "\u3000中\u3000");
    t.put("");
    t.p.plat.clipboard = "€a";
    t.button(5);
    EXPECT_EQ(t.text(),
              "\xA2\xE3"
              "a");  // one character, never a lone 0x80
    t.p.plat.clipboard = "😀中😀";
    t.at(0);
    t.button(5);
    EXPECT_EQ(t.text(),
              "\x94\x39\xFC\x36\xD6\xD0\x94\x39\xFC\x36\xA2\xE3"
              "a");
    EXPECT_NE(t.status().find("当前"), std::string::npos) << t.status();
    t.at(0, 13);
    t.button(4);
    EXPECT_EQ(t.p.plat.clipboard, "😀中😀€a");
    // A lone lead byte copies as U+FFFD and never takes the byte after it.
    t.put(
        "\xB0"
        "1");
    t.at(1, 0);
    t.button(4);
    EXPECT_EQ(t.p.plat.clipboard, "\uFFFD1");
}

// --- saves a rename would spoil ------------------------------------------------

TEST(editorfiles, failedSavesSayWhyFromTheError) {
    struct {
        int error;
        const char* says;
    } cases[] = {
        {ENOSPC, "保存失败：磁盘空间不足"}, {EDQUOT, "保存失败：磁盘空间不足"},
        {EROFS, "保存失败：文件系统只读"},  {EACCES, "保存失败：没有写入权限"},
        {EPERM, "保存失败：没有写入权限"},  {EIO, "保存失败"},
    };
    tempdir dir;
    writebytes(dir / "a.txt", "old");
    for (const auto& c : cases) {
        fileprogram t;
        t.open(dir / "a.txt");
        t.type("new ");
        failerrno = c.error;
        t.e.savewrite = refusingwrite;
        t.button(1);
        EXPECT_EQ(t.status(), "文件" + dir / "a.txt" + c.says) << c.error;
        EXPECT_EQ(readbytes(dir / "a.txt"), "old");
        EXPECT_EQ(listing(dir.path), std::vector<std::string>{"a.txt"});
    }
}

TEST(savefile, aWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    tempdir dir;
    tempdir journal("-journal");
    opentoall(journal);
    opentoall(dir);
    fs::create_directory(dir / "locked");
    writebytes(dir / "locked/a.txt", "old content");
    fs::permissions(dir / "locked/a.txt", fs::perms(0666));
    fs::permissions(dir / "locked", fs::perms(0555));
    ino_t before = inode(dir / "locked/a.txt");
    std::string text = "new";
    int saved = asuser([&] {
        return writetextfile(dir / "locked/a.txt", text.data(), text.size(), journal.path) ==
               saveresult::ok;
    });
    // A new file there is refused, saying why.
    int refused = asuser([&] {
        errno = 0;
        saveresult r = writetextfile(dir / "locked/b.txt", text.data(), text.size(), journal.path);
        return r == saveresult::failed && errno == EACCES;
    });
    fs::permissions(dir / "locked", fs::perms(0755));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(readbytes(dir / "locked/a.txt"), "new");
    EXPECT_EQ(inode(dir / "locked/a.txt"), before);
    EXPECT_EQ(listing(dir / "locked"), std::vector<std::string>{"a.txt"});
}

TEST(savefile, hardLinksStayOneFile) {
    tempdir dir;
    tempdir journal("-journal");
    opentoall(journal);
    writebytes(dir / "a.txt", "the old content, longer than the new");
    fs::permissions(dir / "a.txt", fs::perms(0604));
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    std::string text = "short";
    ASSERT_EQ(writetextfile(dir / "a.txt", text.data(), text.size(), journal.path), saveresult::ok);
    EXPECT_EQ(readbytes(dir / "a.txt"), "short");
    EXPECT_EQ(readbytes(dir / "b.txt"), "short");
    EXPECT_EQ(inode(dir / "a.txt"), inode(dir / "b.txt"));
    EXPECT_EQ(fs::hard_link_count(dir / "a.txt"), 2u);
    EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all, fs::perms(0604));
    EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"a.txt", "b.txt"}));
    // Longer than before, and back to nothing.
    std::string longer(70000, 'x');
    ASSERT_EQ(writetextfile(dir / "b.txt", longer.data(), longer.size(), journal.path),
              saveresult::ok);
    EXPECT_EQ(readbytes(dir / "a.txt"), longer);
    ASSERT_EQ(writetextfile(dir / "b.txt", "", 0, journal.path), saveresult::ok);
    EXPECT_EQ(readbytes(dir / "a.txt"), "");
}

TEST(savefile, aWriteInPlaceThatFailsPutsTheOldBytesBack) {
    tempdir dir;
    tempdir journal("-journal");
    opentoall(journal);
    std::string old = "the old content of a file with two names";
    writebytes(dir / "a.txt", old);
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    for (size_t room : {size_t(0), size_t(10), size_t(old.size() + 5)}) {
        std::string text(old.size() + 100, 'n');
        allowed = room;
        errno = 0;
        saveresult r =
            writetextfile(dir / "a.txt", text.data(), text.size(), journal.path, failingwrite);
        int error = errno;
        EXPECT_EQ(r, saveresult::failed) << room;
        EXPECT_EQ(error, ENOSPC) << room;
        EXPECT_EQ(readbytes(dir / "b.txt"), old) << room;
    }
}

TEST(savefile, aFileOfAnotherOwnerKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file that another user owns";
    tempdir dir;
    tempdir journal("-journal");
    opentoall(journal);
    opentoall(dir);
    // Root saves a file of otheruser's: the new file is given to otheruser.
    writebytes(dir / "theirs.txt", "old");
    ASSERT_EQ(chown((dir / "theirs.txt").c_str(), otheruser, othergroup), 0);
    std::string text = "root's words";
    ASSERT_EQ(writetextfile(dir / "theirs.txt", text.data(), text.size(), journal.path),
              saveresult::ok);
    struct stat st {};
    ASSERT_EQ(stat((dir / "theirs.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, otheruser);
    EXPECT_EQ(st.st_gid, othergroup);
    EXPECT_EQ(readbytes(dir / "theirs.txt"), text);
    // otheruser saves root's file, which everyone may write, in a folder
    // everyone may write: it stays root's, written in place.
    writebytes(dir / "roots.txt", "old");
    fs::permissions(dir / "roots.txt", fs::perms(0666));
    ino_t before = inode(dir / "roots.txt");
    std::string theirs = "other words";
    int saved = asuser([&] {
        return writetextfile(dir / "roots.txt", theirs.data(), theirs.size(), journal.path) ==
               saveresult::ok;
    });
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(stat((dir / "roots.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_ino, before);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(readbytes(dir / "roots.txt"), theirs);
    EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"roots.txt", "theirs.txt"}));
}

namespace {

// Writes a part of what it is given, then the process is killed: a save
// that dies on its way.
ssize_t dyingwrite(int fd, const void* data, size_t n) {
    ssize_t k = ::write(fd, data, std::min<size_t>(n, 100));
    raise(SIGKILL);
    return k;
}

// Runs a save of text to path in a child process that dies in its first
// write; true when the child was killed.
bool killedsave(const std::string& path, const std::string& text, const std::string& journal) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        writetextfile(path, text.data(), text.size(), journal, dyingwrite);
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

}  // namespace

TEST(savefile, aKilledSaveIsFinishedAtTheNextStart) {
    tempdir dir, journal("-journal");
    std::string old(5000, 'o'), text(7000, 'n');
    struct {
        const char* name;
        bool inplace;
    } cases[] = {{"renamed.txt", false}, {"linked.txt", true}};
    for (auto& c : cases) {
        writebytes(dir / c.name, old);
        if (c.inplace) fs::create_hard_link(dir / c.name, dir / (std::string(c.name) + ".2"));
        ASSERT_TRUE(killedsave(dir / c.name, text, journal.path)) << c.name;
        std::vector<std::string> left = listing(journal.path);
        EXPECT_EQ(left.size(), 1u) << c.name;
        // Killed part way: in place the file is mixed, else a temporary file is left.
        if (c.inplace)
            EXPECT_EQ(readbytes(dir / c.name), std::string(100, 'n') + old.substr(100)) << c.name;
        else
            EXPECT_EQ(listing(dir.path).front().substr(0, 15), ".quillarc-save-") << c.name;
        finishedsaves done = finishsaves(journal.path);
        EXPECT_EQ(readbytes(dir / c.name), old) << c.name;
        EXPECT_EQ(done.restored,
                  c.inplace ? std::vector<std::string>{dir / c.name} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(listing(journal.path), std::vector<std::string>{}) << c.name;
    }
    EXPECT_EQ(listing(dir.path),
              (std::vector<std::string>{"linked.txt", "linked.txt.2", "renamed.txt"}));
    // A whole new content, and a journal another save holds, are left alone.
    writebytes(dir / "linked.txt", text);
    ASSERT_TRUE(killedsave(dir / "linked.txt", old, journal.path));
    writebytes(dir / "linked.txt", old);  // as if the save had ended just before the kill
    EXPECT_EQ(finishsaves(journal.path).restored, std::vector<std::string>{});
    EXPECT_EQ(readbytes(dir / "linked.txt"), old);
}

TEST(savefile, aSaveInPlaceWithoutAJournalIsRefused) {
    tempdir dir;
    writebytes(dir / "a.txt", "old");
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    std::string text = "new";
    EXPECT_EQ(writetextfile(dir / "a.txt", text.data(), text.size(), ""), saveresult::unsafe);
    EXPECT_EQ(readbytes(dir / "b.txt"), "old");
}

namespace {

// An access ACL in the kernel's form (version 2, entries of tag, permission
// and id): owner rw, a named user r, group r, mask r, others none.
std::string namedreaderacl(uid_t reader) {
    std::string acl;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) acl += char((v >> (8 * i)) & 0xFF);
    };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        acl += char(tag & 0xFF);
        acl += char(tag >> 8);
        acl += char(perm & 0xFF);
        acl += char(perm >> 8);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, UINT32_MAX);  // owner
    entry(0x02, 4, reader);      // named user
    entry(0x04, 4, UINT32_MAX);  // group
    entry(0x10, 4, UINT32_MAX);  // mask
    entry(0x20, 0, UINT32_MAX);  // others
    return acl;
}

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, size_t(n));
}

}  // namespace

TEST(savefile, extendedAttributesAndTheAclStay) {
    tempdir dir, journal("-journal");
    std::string a = dir / "a.txt";
    writebytes(a, "old");
    std::string acl = namedreaderacl(otheruser);
    if (setxattr(a.c_str(), "user.origin", "scanner", 7, 0) != 0 ||
        setxattr(a.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes or ACLs here: " << strerror(errno);
    // The mask shows as the group's bits.
    ASSERT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms(0640));
    std::string text = "new";
    ASSERT_EQ(writetextfile(a, text.data(), text.size(), journal.path), saveresult::ok);
    EXPECT_EQ(readbytes(a), "new");
    EXPECT_EQ(attribute(a, "user.origin"), "scanner");
    EXPECT_EQ(attribute(a, "system.posix_acl_access"), acl);
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms(0640));
    // A file without an ACL gets none from the folder's default.
    std::string b = dir / "b.txt";
    writebytes(b, "old");
    fs::permissions(b, fs::perms(0644));
    std::string deflt = acl;
    ASSERT_EQ(setxattr(dir.path.c_str(), "system.posix_acl_default", deflt.data(), deflt.size(), 0),
              0);
    ASSERT_EQ(writetextfile(b, text.data(), text.size(), journal.path), saveresult::ok);
    EXPECT_EQ(attribute(b, "system.posix_acl_access"), "(none)");
    EXPECT_EQ(fs::status(b).permissions() & fs::perms::all, fs::perms(0644));
}

TEST(savefile, aLinkAnotherUserPlantedInASharedStickyFolderIsNeverFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
    tempdir dir, journal("-journal");
    writebytes(dir / "private.txt", "root's secret");
    fs::permissions(dir / "private.txt", fs::perms(0600));
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(01777));
    struct {
        const char* what;
        uid_t owner;
        fs::perms folder;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky shared folder", otheruser, fs::perms(01777), false},
        {"the folder owner's link there", 0, fs::perms(01777), true},
        {"another user's link in a folder that is not sticky", otheruser, fs::perms(0777), true},
    };
    for (auto& c : cases) {
        std::string link = dir / "shared/notes.txt";
        fs::remove(link);
        fs::permissions(dir / "shared", c.folder);
        fs::create_symlink(dir / "private.txt", link);
        ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
        std::string text = "planted";
        saveresult r = writetextfile(link, text.data(), text.size(), journal.path);
        EXPECT_EQ(r, c.followed ? saveresult::ok : saveresult::refused) << c.what;
        EXPECT_EQ(readbytes(dir / "private.txt"), c.followed ? "planted" : "root's secret")
            << c.what;
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        writebytes(dir / "private.txt", "root's secret");
    }
}

TEST(editorfiles, theQuestionNamesALinksTargetAndADanglingLinkIsAskedAbout) {
    tempdir dir;
    writebytes(dir / "real.txt", "old");
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    fs::create_symlink(dir / "missing.txt", dir / "dangling.txt");
    fileprogram t;
    t.type("new");
    // Save As onto a link: the question names the file replaced, or the
    // missing one that would be made; after a No nothing is written.
    struct {
        const char *link, *question;
    } cases[] = {
        {"link.txt", "real.txt已存在，要替换它吗？"},
        {"dangling.txt", "missing.txt不存在，要新建它吗？"},
    };
    for (auto& c : cases) {
        t.answerpath(dir / c.link);
        t.answerno();
        t.answercancel();
        t.e.saveas();
        EXPECT_EQ(t.questions().back(),
                  "文件" + dir / c.link + "是链接，指向的文件" + dir / "" + c.question);
    }
    EXPECT_EQ(t.questions().size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
    EXPECT_EQ(readbytes(dir / "real.txt"), "old");
    // The text's own file, now a dangling link: asked before it is made.
    t.answerpath(dir / "dangling.txt");
    t.answeryes();
    t.e.saveas();
    EXPECT_EQ(readbytes(dir / "missing.txt"), "new");
    fs::remove(dir / "missing.txt");
    t.type("x");
    t.answerno();
    EXPECT_FALSE(t.e.save());
    EXPECT_EQ(t.questions().size(), 4u);
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
}

TEST(editorfiles, aFileChangedByAnotherProgramIsNotWrittenOverUnasked) {
    tempdir dir;
    std::string a = dir / "a.txt";
    struct {
        const char* what;
        std::function<void(fileprogram&)> answer;
        std::string file, text;
    } cases[] = {
        {"取消", [](fileprogram& t) { t.answercancel(); }, "one\r\ntheirs\r\n", "mine one\r\n"},
        {"覆盖", [](fileprogram& t) { t.answeryes(); }, "mine one\r\n", "mine one\r\n"},
        {"重新读入", [](fileprogram& t) { t.answerno(); }, "one\r\ntheirs\r\n",
         "one\r\ntheirs\r\n"},
    };
    for (auto& c : cases) {
        writebytes(a, "one\r\n");
        fileprogram t;
        t.open(a);
        t.type("mine ");
        // Another program appends a line (same second, so the size tells).
        std::ofstream(a, std::ios::app) << "theirs\r\n";
        c.answer(t);
        t.button(1);
        ASSERT_EQ(t.questions().size(), 1u) << c.what;
        EXPECT_NE(t.questions()[0].find("被别的程序改过"), std::string::npos) << c.what;
        EXPECT_EQ(readbytes(a), c.file) << c.what;
        EXPECT_EQ(t.text(), c.text) << c.what;
        // Saved or read again: the next save asks nothing.
        if (c.file == c.text) {
            t.type("z");
            t.button(1);
            EXPECT_EQ(t.questions().size(), 1u) << c.what;
        }
    }
    // A file replaced by another (same size and content, another inode) counts too.
    writebytes(a, "one\r\n");
    fileprogram t;
    t.open(a);
    t.type("x");
    writebytes(dir / "b.txt", "one\r\n");
    fs::rename(dir / "b.txt", a);
    t.answercancel();
    t.button(1);
    EXPECT_EQ(t.questions().size(), 1u);
}

TEST(editorfiles, theProgramFinishesKilledSavesWhenItStarts) {
    tempdir dir, state("-state");
    std::string old(3000, 'o');
    writebytes(dir / "a.txt", old);
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    std::string journal = state / "saves";
    fs::create_directories(journal);
    ASSERT_TRUE(killedsave(dir / "a.txt", std::string(4000, 'n'), journal));
    ASSERT_NE(readbytes(dir / "a.txt"), old);
    programfiles files;
    files.state = state.path;
    testprogram p(200, 383, files);
    EXPECT_EQ(readbytes(dir / "b.txt"), old);
    EXPECT_EQ(gbktoutf8(p.window().status.left, badbytes::drop),
              "文件" + dir / "a.txt" + "上次保存时中断，已恢复保存前的内容");
    EXPECT_EQ(listing(journal), std::vector<std::string>{});
    EXPECT_EQ(p.dialog.editor->savejournal, journal);
}

TEST(programfiles, theDesktopKeepsItsFilesInTheUsersFolders) {
    struct {
        const char *home, *data, *state;
        const char *learning, *dump, *statefolder;
    } cases[] = {
        {"/h", nullptr, nullptr, "/h/.local/share/quillarc/pinyin-learned.txt",
         "/h/.local/state/quillarc/temp.txt", "/h/.local/state/quillarc"},
        {"/h", "/d", "/s", "/d/quillarc/pinyin-learned.txt", "/s/quillarc/temp.txt", "/s/quillarc"},
        {"/h", "relative", "", "/h/.local/share/quillarc/pinyin-learned.txt",
         "/h/.local/state/quillarc/temp.txt", "/h/.local/state/quillarc"},
        {nullptr, nullptr, nullptr, "", "", ""},
    };
    const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    std::string was[3];
    bool had[3];
    for (int i = 0; i < 3; i++) {
        const char* v = getenv(names[i]);
        had[i] = v != nullptr;
        was[i] = v ? v : "";
    }
    for (auto& c : cases) {
        const char* values[] = {c.home, c.data, c.state};
        for (int i = 0; i < 3; i++) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        programfiles f = desktopfiles();
        EXPECT_EQ(f.learning, c.learning) << c.learning;
        EXPECT_EQ(f.strokedump, c.dump) << c.dump;
        EXPECT_EQ(f.state, c.statefolder) << c.statefolder;
    }
    for (int i = 0; i < 3; i++) had[i] ? setenv(names[i], was[i].c_str(), 1) : unsetenv(names[i]);
}

// Every question names its answers by what they do, and the one that gives
// something up (the text, a file, characters) is never the default: its
// box defaults to Cancel.
TEST(editorfiles, questionsNameTheirAnswersAndNeverDefaultToALoss) {
    tempdir dir;
    // UTF-16 with a lone surrogate.
    writebytes(dir / "lossy.txt", std::string("\xFF\xFE"
                                              "a\0\x3D\xD8",
                                              6));
    writebytes(dir / "old.txt", "old");
    struct expect {
        const char* yes;
        const char* no;
        bool discards;
    };
    auto offered = [](fileprogram& t, const expect& e) {
        ASSERT_EQ(t.p.plat.offers.size(), t.p.plat.questions.size());
        ASSERT_FALSE(t.p.plat.offers.empty());
        const choices& c = t.p.plat.offers.back();
        EXPECT_STREQ(c.yes, e.yes);
        EXPECT_EQ(c.no ? std::string(c.no) : "", e.no ? std::string(e.no) : "");
        EXPECT_EQ(c.yesdiscards, e.discards) << e.yes;
    };
    {
        fileprogram t;
        t.type("x");
        t.p.plat.answers.push_back({answer::dismiss, ""});
        EXPECT_FALSE(t.p.dialog.mayclose());
        offered(t, {"保存", "不保存", false});
        t.answerno();
        t.button(3);
        offered(t, {"清空", nullptr, true});
        EXPECT_EQ(t.text(), "x");
        t.answerpath(dir / "old.txt");
        t.p.plat.answers.push_back({answer::dismiss, ""});
        t.button(2);
        offered(t, {"替换", "换个名字", true});
    }
    fileprogram t;
    t.answerpath(dir / "lossy.txt");
    t.p.plat.answers.push_back({answer::dismiss, ""});
    t.button(0);
    offered(t, {"读入", nullptr, false});
    t.answerpath(dir / "lossy.txt");
    t.answeryes();
    t.button(0);
    t.type("z");
    t.p.plat.answers.push_back({answer::dismiss, ""});
    t.button(1);
    offered(t, {"仍然保存", nullptr, true});
    EXPECT_EQ(t.p.plat.questions.size(), 3u);
}
