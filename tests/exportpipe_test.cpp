// quillarc-export with the output "-": the file goes to standard output
// through a pipe, the same file a name would get; a sequence of pictures
// and a terminal are refused; a reader that goes away, before the export
// or while it runs, ends it with a message and exit status 1, never a
// signal's death or a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exporttesting.h"

namespace {

// The flight out of a short line at 5 frames a second, small and quick.
const std::vector<std::string> clip = {"--size", "320x180", "--fps", "5", "--part", "out"};

std::vector<std::string> clipto(const std::string& kind, const std::string& out) {
    std::vector<std::string> a = clip;
    if (!kind.empty()) a.insert(a.end(), {"--format", kind});
    a.insert(a.end(), {"飞字", out});
    return a;
}

// The exporter with its standard output a pipe, read up to limit bytes
// before the pipe is closed; the errors from a file beside. With a limit
// the pipe holds one page, far less than a file, so that the reader's
// going is seen.
result piped(const tempdir& dir, const std::vector<std::string>& args, size_t limit = SIZE_MAX) {
    std::string cmd = commandin(dir, bindir() + "/quillarc-export", args) + " 2>err.txt";
    result r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    if (limit != SIZE_MAX) fcntl(fileno(p), F_SETPIPE_SZ, 4096);
    char buf[65536];
    while (r.out.size() < limit) {
        size_t n = fread(buf, 1, std::min(sizeof buf, limit - r.out.size()), p);
        if (n == 0) break;
        r.out.append(buf, n);
    }
    int rc = pclose(p);
    // Killed by a signal (SIGPIPE among them) counts as -1.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = readall(dir / "err.txt");
    std::filesystem::remove(dir / "err.txt");
    return r;
}

}  // namespace

TEST(exportpipe, standardOutputGetsTheFileANameWouldGet) {
    const int32_t frames = 76;  // 15 s at 5 a second, both ends
    for (const char* kind : {"gif", "webp", "webm", "mp4"}) {
        SCOPED_TRACE(kind);
        tempdir dir;
        std::string named = std::string("named.") + kind, streamed = std::string("piped.") + kind;
        result n = run(dir, "quillarc-export", clipto("", named));
        ASSERT_EQ(n.status, 0) << n.err;
        result s = piped(dir, clipto(kind, "-"));
        ASSERT_EQ(s.status, 0) << s.err;
        EXPECT_NE(s.err.find("wrote standard output (" + std::string(kind) + "): 76 frames"),
                  std::string::npos)
            << s.err;
        std::ofstream(dir / streamed, std::ios::binary) << s.out;
        // Nothing beside: no temporary file, no picture.
        EXPECT_EQ(filesin(dir), (std::vector<std::string>{named, streamed}));
        std::string kindtext = kind;
        if (kindtext == "gif" || kindtext == "webp") {
            film f = kindtext == "gif" ? readgif(dir / streamed) : readwebp(dir / streamed);
            ASSERT_FALSE(f.frames.empty());
            EXPECT_EQ(f.width, 320);
            EXPECT_EQ(f.end, frames * 200);
        } else {
            auto m = probe(dir, streamed);
            EXPECT_EQ(m["codec_name"], kindtext == "mp4" ? "h264" : "vp9");
            EXPECT_EQ(m["width"], "320");
            EXPECT_EQ(m["height"], "180");
            EXPECT_EQ(m["nb_read_frames"], std::to_string(frames));
            EXPECT_NEAR(atof(m["duration"].c_str()), frames / 5.0, 0.002);
        }
        // The encoders but H.264's (threads share its slices out as they
        // come) give the same bytes every time: the very same file.
        if (kindtext != "mp4") {
            EXPECT_TRUE(s.out == readall(dir / named)) << "the stream differs from the file";
        }
    }
}

TEST(exportpipe, aReaderThatGoesAwayEndsTheExportWithAMessage) {
    // Closed at once (often before the export looks), or after the first
    // bytes (the GIF's come at the first frame, the others' at the end).
    for (const char* kind : {"gif", "webp", "webm", "mp4"})
        for (size_t limit : {size_t(0), size_t(100)}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(limit));
            tempdir dir;
            result r = piped(dir, clipto(kind, "-"), limit);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("standard output was closed"), std::string::npos) << r.err;
            EXPECT_TRUE(filesin(dir).empty());
        }
}

TEST(exportpipe, anInterruptedWebpOrVideoWritesNothingThere) {
    for (const char* kind : {"webp", "mp4", "webm"}) {
        SCOPED_TRACE(kind);
        tempdir dir;
        // The whole show, seconds of work; the shell leaves its number.
        std::string cmd =
            "echo $$ > pid.txt; " +
            commandin(dir, bindir() + "/quillarc-export", {"--format", kind, "-q", "", "-"}) +
            " 2>err.txt";
        FILE* p = popen(("cd " + quote(dir.path.string()) + " && " + cmd).c_str(), "r");
        ASSERT_TRUE(p);
        pid_t pid = 0;
        for (int i = 0; i < 200 && !pid; i++) {
            usleep(10000);
            pid = pid_t(atoi(readall(dir / "pid.txt").c_str()));
        }
        ASSERT_GT(pid, 0);
        usleep(500000);  // well into the drawing
        kill(pid, SIGTERM);
        std::string out;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        int rc = pclose(p);
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 130) << rc << readall(dir / "err.txt");
        EXPECT_EQ(out.size(), 0u);
    }
}

TEST(exportpipe, aProgramThatStopsReadingTheProgressLinesEndsTheExport) {
    // The file stays unwritten: no partial file is left beside it.
    tempdir dir;
    std::vector<std::string> args = clipto("", "clip.webm");
    args.insert(args.begin(), "--progress-lines");
    result r = piped(dir, args, 20);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("standard output was closed (the progress lines)"), std::string::npos)
        << r.err;
    EXPECT_TRUE(filesin(dir).empty());
}

TEST(exportpipe, aTerminalIsRefusedBeforeAnythingIsDrawn) {
    tempdir dir;
    // script gives the exporter a terminal as its standard output.
    std::string cmd = commandin(dir, bindir() + "/quillarc-export", clipto("gif", "-"));
    result r = runin(dir, "script", {"-qec", cmd, "/dev/null"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("standard output is a terminal"), std::string::npos) << r.out;
    EXPECT_LT(r.out.size(), 400u) << "no GIF on the terminal";
}
