#include "editor/files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        for (const std::string& q : p.plat.questions) out.push_back(gbktoutf8(q));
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
        {"a\rb\r", "ab"},  // lone CRs go
        {"\r\r\n", "\r\n"},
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

TEST(editorfiles, loadsLfAndLoneCrFilesAsCrLfAndSavesTheFirstBreaksForm) {
    tempdir dir;
    fileprogram t;
    writebytes(dir / "lf.txt", "one\ntwo\rthree\n");
    t.open(dir / "lf.txt");
    EXPECT_EQ(t.text(), "one\r\ntwo\r\nthree\r\n");  // a lone CR is a line break too
    EXPECT_EQ(t.e.cursor, 0);
    EXPECT_FALSE(t.e.changed());
    // The path alone after the load message, with the file's form.
    EXPECT_EQ(t.status(), dir / "lf.txt" + "（GBK，LF）");
    EXPECT_EQ(t.e.moveskip, 100);
    // Save at once: unchanged.
    t.button(1);
    EXPECT_EQ(t.status(), "文件未改，取消保存");
    EXPECT_EQ(readbytes(dir / "lf.txt"), "one\ntwo\rthree\n");
    // A change, then Save writes the file's first line-break style
    // throughout.
    t.type("x");
    t.button(1);
    EXPECT_EQ(readbytes(dir / "lf.txt"), "xone\ntwo\nthree\n");
    EXPECT_EQ(t.status(), "文件" + dir / "lf.txt" + "已保存，共18字节（GBK，LF）");
    EXPECT_FALSE(t.e.changed());
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"lf.txt"});  // no leftovers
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
    EXPECT_EQ(t.e.length, 0);
    EXPECT_EQ(std::string(t.e.filename.get()), "");
    t.type("xyz");
    t.answerno();
    t.button(3);
    EXPECT_EQ(t.questions(), std::vector<std::string>{"放弃当前的内容吗？"});
    EXPECT_EQ(t.text(), "xyz");
    t.answeryes();
    t.button(3);
    EXPECT_EQ(t.e.length, 0);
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
    // A link that leads nowhere gets its file made.
    fs::create_symlink("real/made.txt", dir / "dangling.txt");
    t.answerpath(dir / "dangling.txt");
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
    EXPECT_EQ(t.p.plat.clipboard, "b\r\n");
    t.at(3, 4);  // from a line break: its CR too
    t.send(evchar, 24);
    EXPECT_EQ(t.p.plat.clipboard, "\r\nc");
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
    EXPECT_EQ(t.p.plat.clipboard, "\r\ny中");
    EXPECT_EQ(t.text(), "zd");
}

TEST(editorcapacity, pasteIsCutAtACharacterBoundary) {
    fileprogram t(4000, 383);
    t.put(std::string(maxtext - 3, '1'));
    t.at(0);
    t.p.plat.clipboard = "中中";
    t.p.plat.cliphastext = true;
    t.button(5);
    EXPECT_EQ(t.e.length, maxtext - 1);
    EXPECT_EQ(t.text().substr(0, 3), g("中") + "1");
    EXPECT_EQ(t.status(), "内容已满，只粘贴了2字节");
    t.p.plat.clipboard = "中";
    t.button(5);
    EXPECT_EQ(t.e.length, maxtext - 1);
    EXPECT_EQ(t.status(), "内容已满，不能粘贴");
}

TEST(editorcapacity, pasteIntoAFullLineTableNeverHappens) {
    // A text of line breaks up to the buffer: the paste is cut by bytes
    // alone, never by display lines.
    fileprogram t;
    std::string s;
    for (int32_t i = 0; i < 200000; i++) s += "\r\n";
    t.put(s);
    t.at(t.e.length);
    std::string clip;
    for (int i = 0; i < 20; i++) clip += "a\n";
    t.p.plat.clipboard = clip;
    t.p.plat.cliphastext = true;
    t.button(5);
    EXPECT_EQ(t.e.length, int32_t(s.size()) + 20 * 3);
    EXPECT_EQ(t.e.linecount, 200000 + 21);
    EXPECT_FALSE(t.e.linesfull);
}

TEST(editorcapacity, loadsUpToTheCapacityAndRefusesMore) {
    tempdir dir;
    {
        fileprogram t(4000, 383);
        writebytes(dir / "full.txt", std::string(maxtext, '1'));
        t.open(dir / "full.txt");
        EXPECT_EQ(t.e.length, maxtext);
        writebytes(dir / "over.txt", std::string(maxtext + 1, '1'));
        t.open(dir / "over.txt");
        EXPECT_EQ(t.e.length, maxtext);
        EXPECT_EQ(t.status(), "文件" + dir / "over.txt" + "太大，不能读入");
        // LF to CR LF makes this one too long.
        writebytes(dir / "lf.txt", std::string(600000, '\n'));
        t.open(dir / "lf.txt");
        EXPECT_EQ(std::string(t.e.filename.get()), dir / "full.txt");
    }
    // As many display lines as the file has bytes, in a narrow editor.
    fileprogram narrow;
    writebytes(dir / "lines.txt", std::string(maxtext / 2, '\n'));
    narrow.open(dir / "lines.txt");
    EXPECT_EQ(narrow.e.length, maxtext);
    EXPECT_EQ(narrow.e.linecount, maxtext / 2 + 1);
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
    EXPECT_EQ(t.e.length, 600000);
    EXPECT_EQ(t.e.linecount, 100000);
    t.at(t.e.length);
    t.type(g("文"));
    EXPECT_EQ(t.text(), s + g("文"));
    t.answerpath(dir / "copy.txt");
    t.button(2);
    EXPECT_EQ(readbytes(dir / "copy.txt"), s + g("文"));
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
    t.at(t.e.length);
    t.type("z");
    t.button(1);
    EXPECT_EQ(readbytes(dir / "odd.txt"), raw + "z");
}

// Copy puts whole characters on the clipboard in UTF-8; paste turns what
// GBK cannot hold into a visible "□" and says so.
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
              "\xA1\xF5\xD6\xD0\xA1\xF5\xA2\xE3"
              "a");
    EXPECT_EQ(t.status(), "粘贴的文字中有2个字符GBK不能表示，已换成□");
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
    opentoall(dir);
    fs::create_directory(dir / "locked");
    writebytes(dir / "locked/a.txt", "old content");
    fs::permissions(dir / "locked/a.txt", fs::perms(0666));
    fs::permissions(dir / "locked", fs::perms(0555));
    ino_t before = inode(dir / "locked/a.txt");
    std::string text = "new";
    int saved = asuser([&] {
        return writetextfile(dir / "locked/a.txt", text.data(), text.size()) == saveresult::ok;
    });
    // A new file there is refused, saying why.
    int refused = asuser([&] {
        errno = 0;
        saveresult r = writetextfile(dir / "locked/b.txt", text.data(), text.size());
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
    writebytes(dir / "a.txt", "the old content, longer than the new");
    fs::permissions(dir / "a.txt", fs::perms(0604));
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    std::string text = "short";
    ASSERT_EQ(writetextfile(dir / "a.txt", text.data(), text.size()), saveresult::ok);
    EXPECT_EQ(readbytes(dir / "a.txt"), "short");
    EXPECT_EQ(readbytes(dir / "b.txt"), "short");
    EXPECT_EQ(inode(dir / "a.txt"), inode(dir / "b.txt"));
    EXPECT_EQ(fs::hard_link_count(dir / "a.txt"), 2u);
    EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all, fs::perms(0604));
    EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"a.txt", "b.txt"}));
    // Longer than before, and back to nothing.
    std::string longer(70000, 'x');
    ASSERT_EQ(writetextfile(dir / "b.txt", longer.data(), longer.size()), saveresult::ok);
    EXPECT_EQ(readbytes(dir / "a.txt"), longer);
    ASSERT_EQ(writetextfile(dir / "b.txt", "", 0), saveresult::ok);
    EXPECT_EQ(readbytes(dir / "a.txt"), "");
}

TEST(savefile, aWriteInPlaceThatFailsPutsTheOldBytesBack) {
    tempdir dir;
    std::string old = "the old content of a file with two names";
    writebytes(dir / "a.txt", old);
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    for (size_t room : {size_t(0), size_t(10), size_t(old.size() + 5)}) {
        std::string text(old.size() + 100, 'n');
        allowed = room;
        errno = 0;
        saveresult r = writetextfile(dir / "a.txt", text.data(), text.size(), failingwrite);
        int error = errno;
        EXPECT_EQ(r, saveresult::failed) << room;
        EXPECT_EQ(error, ENOSPC) << room;
        EXPECT_EQ(readbytes(dir / "b.txt"), old) << room;
    }
}

TEST(savefile, aFileOfAnotherOwnerKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file that another user owns";
    tempdir dir;
    opentoall(dir);
    // Root saves a file of otheruser's: the new file is given to otheruser.
    writebytes(dir / "theirs.txt", "old");
    ASSERT_EQ(chown((dir / "theirs.txt").c_str(), otheruser, othergroup), 0);
    std::string text = "root's words";
    ASSERT_EQ(writetextfile(dir / "theirs.txt", text.data(), text.size()), saveresult::ok);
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
        return writetextfile(dir / "roots.txt", theirs.data(), theirs.size()) == saveresult::ok;
    });
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(stat((dir / "roots.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_ino, before);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(readbytes(dir / "roots.txt"), theirs);
    EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"roots.txt", "theirs.txt"}));
}
