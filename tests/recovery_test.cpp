// The recovery file: its format, when it is written and removed, the offer
// at the next start, the lock of a running program, a corrupt file; and a
// paste whose clipboard answers late or never.
#include "editor/recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "editor/files.h"
#include "editortesting.h"
#include "views/privatefile.h"

namespace fs = std::filesystem;
using answer = headlessplatform::answer;

namespace {

// A program keeping its state in `state`, with the editor laid out small.
struct recoveryprogram {
    // Must stay the first member: e and keeper refer to objects inside it and are initialised in
    // declaration order.
    testprogram p;
    editview& e;
    recoverykeeper& keeper;
    explicit recoveryprogram(const std::string& state)
        : p(200, 383, filesin(state)), e(*p.dialog.editor), keeper(*p.dialog.recovery) {}
    // Static because the constructor calls it while the members are still being initialised.
    static programfiles filesin(const std::string& state) {
        programfiles f;
        f.state = state;
        return f;
    }
    void type(const std::string& bytes) {
        // Taken as unsigned char so that GBK bytes above 0x7F reach the window as positive codes.
        for (unsigned char b : bytes) p.window().onevent(evchar, b, 0, 0, 0, 0);
    }
    // Presses the button numbered i; in these tests 0 opens a file and 1 saves.
    void button(int32_t i) { p.window().onevent(evbutton + i, 0, 0, 0, 0, 0); }
    // Program time passes ms milliseconds, the window looking every tick.
    void wait(int64_t ms) {
        // Rounds up to whole ticks, so wait(recoverytickms) is exactly one look by the keeper.
        for (int64_t t = 0; t < ms; t += recoverytickms) {
            p.plat.advance(recoverytickms);
            {
                // Each tick runs under the canvas lock, which is released again before settle is
                // called.
                holdcanvas hold(p.window().lock);
                keeper.tick(p.plat.now());
            }
            p.plat.settle();
        }
    }
    void offer() {
        holdcanvas hold(p.window().lock);
        keeper.offer();
    }
    std::string text() const { return e.text.str(); }
    std::string status() { return gbktoutf8(p.window().status.left, badbytes::drop); }
};

// A folder that does not exist gives an empty list, just as an empty one does, so a test need not
// care whether the keeper has created it yet. Sorted because directory order is unspecified.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& f : fs::directory_iterator(folder)) out.push_back(f.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// A file that does not decode fails the test but does not stop it; the caller then compares
// whatever the record holds.
recoveryrecord readrecord(const std::string& path) {
    recoveryrecord r;
    EXPECT_TRUE(decoderecovery(readbytes(path), r)) << path;
    return r;
}

}  // namespace

TEST(recoveryfile, aRecordComesBackWholeAndAnythingElseIsRefused) {
    recoveryrecord new_text{"", {}, 0, ""};
    recoveryrecord utf8{
        "/home/u/笔记.txt", {textencoding::utf8, true, linebreakstyle::lf, {}}, 4, g("中文\r\nab")};
    // Two line breaks and two entries in the list of styles, both different from the main style
    // cr. The cursor, 8 of 9 bytes, stands between the colon and the 7, and the text's end
    // resembles the number:number fields of the encoded form.
    recoveryrecord mixed{"/t/m.txt",
                         {textencoding::utf16le,
                          false,
                          linebreakstyle::cr,
                          {linebreakstyle::lf, linebreakstyle::crlf}},
                         8,
                         "a\r\nb\r\nc:7"};
    for (const recoveryrecord& r : {new_text, utf8, mixed}) {
        std::string bytes = encoderecovery(r);
        recoveryrecord back;
        ASSERT_TRUE(decoderecovery(bytes, back)) << r.filename;
        EXPECT_EQ(back, r) << r.filename;
        // Every cut of it is refused, and so is anything after its end.
        for (size_t n = 0; n < bytes.size(); n++)
            EXPECT_FALSE(decoderecovery(bytes.substr(0, n), back)) << r.filename << " " << n;
        // One byte too many is refused as well, so the decoder must account for the input exactly.
        EXPECT_FALSE(decoderecovery(bytes + "x", back));
    }
    // Whole records that the editor cannot take.
    struct {
        // Each record encodes without trouble and breaks one rule about its contents, so the
        // refusal has to come from checks on the decoded values. Examples: cursor 5 in a text of 3
        // bytes, or one break style for a text with no breaks. A name of exactly maxfilename bytes
        // is already too long.
        const char* what;
        recoveryrecord r;
    } bad[] = {
        {"cursor past the end", {"", {}, 5, "abc"}},
        {"a lone LF", {"", {}, 0, "a\nb"}},
        {"a lead byte alone at the end", {"", {}, 0, "a\xB0"}},
        {"a NUL byte", {"", {}, 0, std::string("a\0b", 3)}},
        {"more break styles than breaks", {"", {{}, false, {}, {linebreakstyle::lf}}, 0, "ab"}},
        {"a name too long", {std::string(size_t(maxfilename), 'n'), {}, 0, "a"}},
    };
    for (const auto& c : bad) {
        recoveryrecord back;
        EXPECT_FALSE(decoderecovery(encoderecovery(c.r), back)) << c.what;
    }
    std::string good = encoderecovery(utf8);
    recoveryrecord back;
    std::string badencoding = good;
    // The replacement has the same length, so only the value is wrong and no size in the record is
    // upset. If the encoded form ever lacks this field, find gives npos and replace throws.
    badencoding.replace(badencoding.find("\n1:1\n"), 5, "\n1:7\n");
    EXPECT_FALSE(decoderecovery(badencoding, back));
    // The first line takes 20 bytes with its newline. Only that line is exchanged, so a different
    // format number alone must be enough for a refusal.
    EXPECT_FALSE(decoderecovery("quillarc-recovery 2\n" + good.substr(20), back));
}

TEST(recoveryfile, aChangeIsWrittenAfterAPauseOrWhileTypingAndGoesOnceSaved) {
    tempdir state("-state"), dir;
    std::string folder = state / "recovery";
    recoveryprogram t(state.path);
    t.type("abc");
    // Noticed at the next look, written once still for the quiet time.
    t.wait(recoveryquietms);
    EXPECT_EQ(listing(folder), std::vector<std::string>{});
    // The quiet time counts from the look that noticed the change, not from the key itself, so the
    // write falls one tick later.
    t.wait(recoverytickms);
    std::string path = t.keeper.path();
    ASSERT_EQ(listing(folder).size(), 1u);
    EXPECT_EQ(folderof(path), folder);
    // The file holds the user's unsaved text, so the folder is open to its owner alone (0700) and
    // the file likewise (0600).
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    recoveryrecord r = readrecord(path);
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(r.cursor, 3);
    EXPECT_EQ(r.filename, "");
    // Typing on without a pause: written again within ten seconds.
    int64_t started = t.p.plat.now();
    // Ends once the file holds more than the first three letters. The limit of 20000 ms turns a
    // write that never comes into a failed check below instead of an endless loop.
    while (readrecord(path).text.size() == 3 && t.p.plat.now() - started < 20000) {
        t.type("d");
        t.wait(1000);
    }
    // (a key a second: seen up to a look late, checked a second apart)
    EXPECT_GT(t.p.plat.now() - started, recoveryquietms);
    EXPECT_LE(t.p.plat.now() - started, recoverylongestms + 1000);
    // The file may lag behind the editor by some keys, but as letters were only added at the end
    // it must be a beginning of the present text.
    EXPECT_EQ(readrecord(path).text, t.text().substr(0, readrecord(path).text.size()));
    // Saved: the file goes at the next look.
    t.p.plat.answers.push_back({answer::path, dir / "a.txt"});
    // The save dialog takes its path from the queued answer, so the answer has to be pushed before
    // the button is pressed.
    t.button(1);
    ASSERT_EQ(readbytes(dir / "a.txt"), t.text());
    t.wait(recoverytickms);
    EXPECT_EQ(listing(folder), std::vector<std::string>{});
    // Changed, and changed back before it was due: nothing is written.
    t.type("x");
    t.e.backspace();
    t.wait(3000);
    EXPECT_EQ(listing(folder), std::vector<std::string>{});
}

// Yes and no both remove the earlier file, yes because the text now lives in the new program's own
// file. Dismissing the question decides nothing, so the file stays for another start.
TEST(recoveryfile, theNextStartOffersAnEarlierRunsTextAndDoesWhatTheAnswerSays) {
    struct {
        answer::kind said;
        bool restored, kept;
    } cases[] = {
        {answer::yes, true, false},
        {answer::no, false, false},
        {answer::dismiss, false, true},
    };
    for (const auto& c : cases) {
        tempdir state("-state"), dir;
        std::string folder = state / "recovery";
        writebytes(dir / "a.txt", "old\r\n");
        std::string earlier;
        {
            recoveryprogram a(state.path);
            a.p.plat.answers.push_back({answer::path, dir / "a.txt"});
            a.button(0);
            // Typing goes in at the cursor. Moving it to the end gives "old\r\nnew" and a saved
            // cursor at the text's length, which the restored program is checked for.
            a.e.locate(a.e.length());
            a.type("new");
            a.wait(recoveryquietms + recoverytickms);
            earlier = a.keeper.path();
            ASSERT_FALSE(earlier.empty());
        }  // ends without a clean quit, as a killed program does
        // Destroying the program leaves its file behind; otherwise the second one would have
        // nothing to offer.
        ASSERT_EQ(listing(folder).size(), 1u);
        recoveryprogram b(state.path);
        b.p.plat.answers.push_back({c.said, ""});
        b.offer();
        ASSERT_EQ(b.p.plat.questions.size(), 1u) << c.said;
        EXPECT_NE(gbktoutf8(b.p.plat.questions[0], badbytes::drop).find(dir / "a.txt"),
                  std::string::npos);
        EXPECT_EQ(b.p.plat.offers[0].yes, std::string("恢复"));
        EXPECT_EQ(b.p.plat.offers[0].no, std::string("丢弃"));
        EXPECT_EQ(fs::exists(earlier), c.kept) << c.said;
        if (c.restored) {
            EXPECT_EQ(b.text(), "old\r\nnew");
            EXPECT_TRUE(b.e.changed());
            EXPECT_EQ(std::string(b.e.filename.get()), dir / "a.txt");
            EXPECT_EQ(b.e.cursor, b.e.length());
            // Kept at once in this program's own file.
            EXPECT_EQ(readrecord(b.keeper.path()).text, "old\r\nnew");
            // 保存 writes the original file.
            b.button(1);
            EXPECT_EQ(readbytes(dir / "a.txt"), "old\r\nnew");
            b.wait(recoverytickms);
            EXPECT_EQ(listing(folder), std::vector<std::string>{});
        } else {
            EXPECT_EQ(b.text(), "");
            // Either the dismissed file alone or nothing: the second program, unchanged, has
            // written no file of its own.
            EXPECT_EQ(listing(folder).size(), c.kept ? 1u : 0u);
        }
    }
}

TEST(recoveryfile, aRunningProgramsFileIsNotOffered) {
    tempdir state("-state");
    recoveryprogram a(state.path);
    a.type("mine");
    a.wait(recoveryquietms + recoverytickms);
    ASSERT_FALSE(a.keeper.path().empty());
    // Both programs live in this one process and share the state folder, so the process being
    // alive cannot be what tells their files apart.
    recoveryprogram b(state.path);
    b.offer();
    EXPECT_EQ(b.p.plat.questions.size(), 0u);
    EXPECT_TRUE(fs::exists(a.keeper.path()));
    // Nor a write under way (its temporary file is locked); a killed
    // write's is removed.
    std::string writing = state / "recovery/recovery-1-0.tmp-aaaaaa";
    std::string killed = state / "recovery/recovery-2-0.tmp-bbbbbb";
    writebytes(writing, "x");
    writebytes(killed, "x");
    int fd = open(writing.c_str(), O_RDONLY);
    // flock belongs to the open file description, so it also holds against another open of the
    // file within this process. Closing fd releases it.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    b.offer();
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_FALSE(fs::exists(killed));
    close(fd);
    EXPECT_EQ(b.p.plat.questions.size(), 0u);
}

TEST(recoveryfile, aCorruptFileIsPutAsideWithAMessage) {
    tempdir state("-state");
    std::string folder = state / "recovery";
    fs::create_directories(folder);
    std::string cut = encoderecovery({"/x.txt", {}, 0, "text"});
    // Three kinds of damage: no record at all, a real record missing its last 3 bytes, and a file
    // of 3,000,000 bytes.
    for (const std::string& bytes :
         {std::string("garbage"), cut.substr(0, cut.size() - 3), std::string(3000000, 'z')}) {
        writebytes(folder + "/recovery-7-00000000", bytes);
        recoveryprogram b(state.path);
        b.offer();
        EXPECT_EQ(b.p.plat.questions.size(), 0u);
        // Renamed, not deleted, so the bytes can still be looked at. The .bad file is removed at
        // the end of each round so that the next listing again holds one name.
        EXPECT_EQ(listing(folder), std::vector<std::string>{"recovery-7-00000000.bad"});
        EXPECT_NE(b.status().find("恢复文件已损坏"), std::string::npos) << b.status();
        fs::remove(folder + "/recovery-7-00000000.bad");
    }
}

TEST(recoveryfile, aProgramWithoutAStateFolderKeepsNone) {
    tempdir dir;
    // Without a state folder, a carelessly built path would be relative and land in the working
    // directory, where the listing at the end would find it.
    workdir here(dir.path);
    recoveryprogram t("");
    t.type("abc");
    t.wait(3000);
    EXPECT_EQ(t.keeper.path(), "");
    {
        holdcanvas hold(t.p.window().lock);
        // There is changed text to keep, but nowhere to put it: writenow reports that by returning
        // false.
        EXPECT_FALSE(t.keeper.writenow());
    }
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{});
}

TEST(recoveryfile, toldToEndTheChangedTextIsWrittenAtOnce) {
    tempdir state("-state");
    recoveryprogram t(state.path);
    t.type("abc");
    {
        holdcanvas hold(t.p.window().lock);
        // No look has passed since the typing, so writenow cannot rely on tick having noticed the
        // change.
        EXPECT_TRUE(t.keeper.writenow());
    }
    EXPECT_EQ(readrecord(t.keeper.path()).text, "abc");
    // Copied before remove is called, since the check afterwards still needs the name.
    std::string path = t.keeper.path();
    {
        holdcanvas hold(t.p.window().lock);
        t.keeper.remove();
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(editorclipboard, aPasteLandsWhenTheClipboardAnswersAndKeysTypedMeanwhileStayInOrder) {
    struct {
        bool silent;
        const char* text;
        const char* status;
    } cases[] = {
        {false, "abXY", ""},
        {true, "ab", "剪贴板没有回应，没有粘贴"},
    };
    for (const auto& c : cases) {
        editorprogram t;
        t.p.plat.clipboard = "XY";
        t.p.plat.cliphastext = true;
        // Makes the platform hold the paste request back until answerclipboard is called, so that
        // a key can arrive in between.
        t.p.plat.clipwaits = true;
        t.type("a");
        t.button(5);
        t.type("b");
        // The b is taken at once and does not wait for the clipboard. When XY arrives it goes in
        // at the cursor of that moment, giving abXY and not aXYb.
        EXPECT_EQ(t.text(), "ab");
        ASSERT_EQ(t.p.plat.clipwaiting.size(), 1u);
        {
            holdcanvas hold(t.p.window().lock);
            // With silent set the request ends without any text: the editor keeps what was typed
            // and says so in the status line.
            t.p.plat.answerclipboard(c.silent);
        }
        EXPECT_EQ(t.text(), c.text);
        EXPECT_EQ(t.e.cursor, t.e.length());
        if (*c.status) {
            EXPECT_EQ(t.status(), c.status);
        }
    }
}
