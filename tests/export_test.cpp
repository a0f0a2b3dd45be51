// quillarc-export and its writers: the frames of an export are the frames
// quillarc-play shows at the same moments, whichever kind of file holds
// them; bad input is refused with a message and leaves no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/framesequence.h"
#include "exporttesting.h"
#include "pngread.h"
#include "testprogram.h"
#include "tools/export/animwriter.h"
#include "tools/export/flightrecorder.h"
#include "tools/export/pngframes.h"

namespace {

// Pixels equal apart from the top byte; the first difference reported.
::testing::AssertionResult samepixels(const picture& a, const picture& b, int32_t w) {
    // The sizes are compared first because the loop indexes b by a's length; a shorter b would be
    // read past its end.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
    // The width only turns an index into a place for the message: with w = 6, index 23 is reported
    // as 5,3.
    for (size_t i = 0; i < a.size(); i++)
        if (((a[i] ^ b[i]) & 0xFFFFFF) != 0)
            return ::testing::AssertionFailure() << "pixel " << i % w << "," << i / w << ": "
                                                 << std::hex << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

}  // namespace

// The player runs a script that takes a shot at nine moments; the exporter then draws the same
// text at the same size into three kinds of file. Colours must agree exactly in all 24 bits, so no
// kind may lose any of them here.
TEST(exporter, framesAreThePlayersShotsAtTheSameMomentsInEveryKindOfFile) {
    tempdir dir;
    // Small boxes so that the whole line and its far place fit the picture;
    // the button 飞字 at 400 pixels wide is 25 wide at a pitch of 30.
    const char* text = "飞字 Ab";
    // Each moment is a multiple of 200 ms, the frame step at 5 frames a second, so a frame starts
    // exactly on it. They must ascend, because the script waits for the difference between
    // neighbours. 44800 is the start of the last frame, 224 * 200.
    const std::vector<int32_t> moments = {0, 2000, 5000, 7000, 12400, 20000, 26000, 33000, 44800};
    // The text and its parameter line pasted, the cursor taken back to the
    // text's start (the editor wraps it over many display lines).
    std::string script = "size 400 400\nclip " + std::string(text) + "\\n6,40,48\nkey V ctrl\n";
    for (int i = 0; i < 20; i++) script += "key Up\n";
    // Seven pitches of 30 plus 12, about half the button's width, make x = 222. The waits that
    // follow count from this click.
    script += "key Home\nclick " + std::to_string(30 * 7 + 12) + " 95\n";
    // The moment the script has reached. Its waits are relative, so the moments 2000 and 5000
    // become waits of 2000 and 3000 ms.
    int32_t played = 0;
    for (int32_t ms : moments) {
        script +=
            "wait " + std::to_string(ms - played) + "\nshot shot" + std::to_string(ms) + ".png\n";
        played = ms;
    }
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // script before the player opens it.
    std::ofstream(dir / "script.txt") << script;
    result p = run(dir, "quillarc-play", {"script.txt"});
    ASSERT_EQ(p.status, 0) << p.err;

    // 6, 40 and 48 repeat the parameter line pasted into the player; with other values the strokes
    // would differ from the shots.
    std::vector<std::string> common = {"--size", "400x400", "--fps", "5",  "-t",     "6",
                                       "-w",     "40",      "-H",    "48", "--quiet"};
    for (const char* out : {"film.png", "film.gif", "film.webp"}) {
        std::vector<std::string> args = common;
        args.push_back(text);
        args.push_back(out);
        result r = run(dir, "quillarc-export", args);
        ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    }
    film gif = readgif(dir / "film.gif");
    film webp = readwebp(dir / "film.webp");
    // Without this an empty film would pass the next check, since zero disposals equal zero
    // frames.
    ASSERT_FALSE(gif.frames.empty());
    // Opaque frames paint over the ones before: none is ever cleared.
    EXPECT_EQ(std::count(gif.disposals.begin(), gif.disposals.end(), DISPOSE_DO_NOT),
              std::ptrdiff_t(gif.frames.size()));
    ASSERT_FALSE(webp.frames.empty());
    // Frames equal to the one before lengthen it: the pauses are one frame each.
    EXPECT_LT(gif.frames.size(), 225u);
    // 225 steps of 200 ms make 45000, so a frame merged into the one before must add its time to
    // it and not lose it.
    EXPECT_EQ(gif.end, 45000) << "the GIF lasts the whole show";
    for (int32_t ms : moments) {
        SCOPED_TRACE(ms);
        picture shot, png;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(readpng(dir / ("shot" + std::to_string(ms) + ".png"), shot, w, h));
        // The sequence has a file for each step, so the number follows from the time: 12400 / 200
        // = 62. The GIF and WebP are asked by time instead, because merged frames no longer count
        // the steps.
        ASSERT_TRUE(readpng(framename(dir / "film.png", ms / 200), png, w, h));
        EXPECT_TRUE(samepixels(png, shot, w));
        EXPECT_TRUE(samepixels(gif.at(ms), shot, w));
        EXPECT_TRUE(samepixels(webp.at(ms), shot, w));
    }
    // The parameter line as typed gives the same film as the three options.
    result q = run(
        dir, "quillarc-export",
        {"--size=400x400", "--fps=1", "--part=out", "--params", "6,40,48", "-q", text, "p.png"});
    ASSERT_EQ(q.status, 0) << q.err;
    // The flight out starts at 5000 ms and has one frame a second here, so frame i lies at 5000 +
    // 1000 * i. Frames 0, 7 and 15 are compared with pictures 25, 60 and 100 of the film.
    for (int32_t i : {0, 7, 15}) {
        picture a, b;
        int32_t w, h;
        ASSERT_TRUE(readpng(framename(dir / "p.png", i), a, w, h));
        ASSERT_TRUE(readpng(framename(dir / "film.png", (5000 + 1000 * i) / 200), b, w, h));
        EXPECT_TRUE(samepixels(a, b, w)) << i;
    }
    // Not blank: the text is there at 2 s, and it has flown by 12.4 s.
    picture a, b;
    int32_t w, h;
    ASSERT_TRUE(readpng(dir / "shot2000.png", a, w, h));
    ASSERT_TRUE(readpng(dir / "shot12400.png", b, w, h));
    // Counts pixels that are exactly opaque black. Without this and the next check, a player and
    // an exporter that both drew nothing would pass all the comparisons above.
    EXPECT_GT(std::count(a.begin(), a.end(), 0xFF000000u), 100);
    EXPECT_FALSE(samepixels(a, b, w));
}

TEST(exporter, theFlightOutRunsFromTheLayoutToTheArrivalAndLoopsAsAsked) {
    tempdir dir;
    result r =
        run(dir, "quillarc-export",
            {"--size=320x320", "--fps=10", "--part=out", "--no-loop", "-w", "30", "一", "o.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    // From 5 s to 20 s at 10 frames a second with both ends included: 15 * 10 + 1.
    EXPECT_NE(r.out.find("151 frames"), std::string::npos) << r.out;
    film f = readgif(dir / "o.gif");
    EXPECT_EQ(f.loops, -1) << "no loop block: played once";
    r = run(dir, "quillarc-export",
            {"--size=320x320", "--fps=10", "--part=out", "-w", "30", "一", "o.webp"});
    ASSERT_EQ(r.status, 0) << r.err;
    film g = readwebp(dir / "o.webp");
    EXPECT_EQ(g.loops, 0) << "loops forever";
    ASSERT_FALSE(g.frames.empty());
    // At least three separate frames mean that the film moves and is not one picture held
    // throughout.
    EXPECT_EQ(g.starts.size() > 2, true);
    // The first frame is the layout (the outlines at home), not the text as glyphs.
    r = run(dir, "quillarc-export", {"--size=320x320", "--fps=10", "-w", "30", "一", "whole.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole show starts at 0 and the flight out at 5000, so moment 0 of f is 5000 here, and
    // 15000, the start of its last frame, is 20000.
    film whole = readgif(dir / "whole.gif");
    EXPECT_TRUE(samepixels(f.frames.front(), whole.at(5000), 320));
    EXPECT_TRUE(samepixels(f.at(15000), whole.at(20000), 320));
    // The flight's stroke dump stays in the exporter's own folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.txt"));
}

TEST(exporter, refusesBadInputWithAMessageAndWritesNothing) {
    struct bad {
        std::vector<std::string> args;
        // In these rows 2 stands for a command line refused as it is written, and 1 for an output
        // whose folder cannot be written to.
        int status;
        // A piece of the message expected on standard error; it is searched for, so the wording
        // around it is free to change.
        const char* says;
    } cases[] = {
        {{"--frobnicate", "一", "x.gif"}, 2, "unknown option --frobnicate"},
        {{"-z", "一", "x.gif"}, 2, "unknown option -z"},
        {{"一"}, 2, "give TEXT and OUTPUT"},
        {{"--size", "10x10", "一", "x.gif"}, 2, "bad width '10'"},
        {{"--size", "960x99999", "一", "x.gif"}, 2, "bad height"},
        {{"--size", "big", "一", "x.gif"}, 2, "bad size 'big'"},
        {{"--fps", "0", "一", "x.gif"}, 2, "bad frame rate"},
        {{"--fps", "51", "一", "x.gif"}, 2, "bad frame rate '51' (GIF"},
        {{"--fps", "61", "一", "x.mp4"}, 2, "bad frame rate"},
        {{"--size", "321x240", "一", "x.mp4"}, 2, "MP4 needs an even width and height"},
        {{"--background", "bluish", "一", "x.gif"}, 2, "bad --background 'bluish'"},
        {{"--background", "#12345", "一", "x.gif"}, 2, "bad --background"},
        {{"--background", "#12345G", "一", "x.gif"}, 2, "bad --background"},
        {{"--ink", "transparent", "一", "x.png"}, 2, "bad --ink 'transparent'"},
        {{"--ink", "", "一", "x.png"}, 2, "bad --ink"},
        {{"--background", "transparent", "一", "x.mp4"}, 2, "MP4 video has no transparency"},
        {{"--ink"}, 2, "needs a value"},
        {{"-w", "1", "一", "x.gif"}, 2, "bad character width"},
        {{"-H", "5001", "一", "x.gif"}, 2, "bad character height"},
        {{"-t", "-3", "一", "x.gif"}, 2, "bad stroke width"},
        {{"-t", "nan", "一", "x.gif"}, 2, "bad stroke width"},
        {{"--style", "6", "一", "x.gif"}, 2, "bad style"},
        {{"--style", "pen", "一", "x.gif"}, 2, "bad style 'pen'"},
        {{"--part", "middle", "一", "x.gif"}, 2, "bad part"},
        {{"--params", "20,1,1", "一", "x.gif"}, 2, "out of range"},
        {{"--params", "20", "-w", "30", "一", "x.gif"}, 2, "not both"},
        {{"--size"}, 2, "needs a value"},
        {{"--speed", "0", "一", "x.gif"}, 2, "bad --speed '0'"},
        {{"--speed", "fast", "一", "x.gif"}, 2, "bad --speed"},
        {{"--from", "46", "一", "x.gif"}, 2, "bad --from '46'"},
        {{"--to", "-1", "一", "x.gif"}, 2, "bad --to"},
        {{"--hold", "a", "一", "x.gif"}, 2, "bad --hold"},
        {{"--loop", "forever", "一", "x.gif"}, 2, "bad --loop 'forever'"},
        {{"--loop", "out-and-back", "--part", "out", "一", "x.gif"}, 2, "--loop or --part"},
        {{"--from", "20", "--to", "10", "一", "x.gif"}, 2, "lies before --from"},
        {{"--loop", "out-and-back", "--from", "41", "一", "x.gif"}, 2, "leave no frame"},
        {{"--size", "4096x16", "一", "x.gif"}, 2, "does not fit 4096x16"},
        {{"   ", "x.gif"}, 2, "no character the font draws"},
        // Held in four bytes, but the font has no glyph for it.
        {{"\xF0\x9F\x98\x80", "x.gif"}, 2, "no character the font draws"},
        {{"a\xFF", "x.gif"}, 2, "not UTF-8"},
        {{"\xFF\xFE", "x.gif"}, 2, "not UTF-8"},
        {{"a\nb", "x.gif"}, 2, "line break"},
        {{std::string(78, 'a') + "一", "x.gif"}, 2, "at most 79"},
        {{"一", "x.txt"}, 2, "use .gif, .webp, .png, .mp4 or .webm"},
        {{"一", "x"}, 2, "use .gif, .webp, .png, .mp4 or .webm"},
        {{"一", "."}, 2, "is a folder"},
        {{"一", "-"}, 2, "OUTPUT - (standard output) needs --format"},
        {{"--format", "png", "一", "-"}, 2, "cannot go to standard output"},
        {{"--format", "bmp", "一", "-"}, 2, "bad --format 'bmp'"},
        {{"--format", "gif", "一", "x.mp4"}, 2, "--format gif but OUTPUT x.mp4 is not .gif"},
        {{"--format", "webm", "一", "x"}, 2, "OUTPUT x is not .webm"},
        {{"--progress-lines", "--format", "gif", "一", "-"}, 2, "--progress-lines"},
        {{"--background", "transparent", "--format", "mp4", "一", "-"}, 2, "no transparency"},
        {{"一", "/nonexistent/folder/x.gif"}, 1, "cannot write beside /nonexistent/folder/x.gif"},
        {{"一", "/nonexistent/folder/x.webp"}, 1, "cannot write beside"},
        {{"一", "/nonexistent/folder/x.png"}, 1, "cannot write beside"},
        {{"一", "/nonexistent/folder/x.mp4"}, 1, "cannot write beside"},
        {{"一", "/nonexistent/folder/x.webm"}, 1, "cannot write beside"},
    };
    for (const bad& c : cases) {
        // A folder for each row, so that a file left by one command cannot be blamed on the next.
        tempdir dir;
        SCOPED_TRACE(c.args.front() + " .. " + c.args.back());
        result r = run(dir, "quillarc-export", c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // With OUTPUT given as - the film itself goes to standard output, so a message there would
        // end up among its bytes.
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(filesin(dir).empty());
    }
    // Help that was asked for is no error: it goes to standard output with status 0.
    tempdir dir;
    result h = run(dir, "quillarc-export", {"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("usage: quillarc-export"), std::string::npos);
}

// The exporter is started through a pipe, stopped with SIGTERM once its progress lines show it at
// work, and then judged by its exit status and by what is left in the folder.
TEST(exporter, anInterruptedExportLeavesNoPartialFileAndKeepsTheOldOne) {
    for (const char* name : {"film.gif", "film.webp", "film.png", "film.mp4", "film.webm"}) {
        tempdir dir;
        SCOPED_TRACE(name);
        std::ofstream(dir / name) << "old";
        // The shell says its number, then becomes the exporter.
        std::string cmd = "cd " + quote(dir.path.string()) + " && echo $$ && exec " +
                          quote(bindir() + "/quillarc-export") +
                          " --progress-lines --size 800x600 " + quote("飞") + " " + name +
                          " 2>/dev/null";
        // popen gives a stream but no process number, hence the echo. Because exec keeps the
        // number, the signal sent below reaches the exporter itself and not a shell that waits for
        // it.
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        char line[128];
        ASSERT_TRUE(fgets(line, sizeof line, p));
        pid_t pid = pid_t(atoi(line));
        int seen = 0;
        // Thirty progress lines put the signal in the middle of the work. The loop also ends when
        // the output does, and the count below then fails for an export that stopped early.
        while (fgets(line, sizeof line, p))
            if (strncmp(line, "progress ", 9) == 0 && ++seen == 30) break;
        EXPECT_EQ(seen, 30);
        kill(pid, SIGTERM);
        // Reads on to the end of the output: pclose closes this end first, and an exporter still
        // writing progress would then die of SIGPIPE and not reach its own exit.
        while (fgets(line, sizeof line, p)) {
        }
        int rc = pclose(p);
        // The status must come from an ordinary exit. A process that SIGTERM killed outright would
        // fail WIFEXITED, and would have had no chance to remove its partial file.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 130) << rc;
        // The pictures of film.png would be named film-0000.png and so on, so this also shows that
        // none of them stays behind.
        EXPECT_EQ(filesin(dir), std::vector<std::string>{name});
        EXPECT_EQ(readall(dir / name), "old");
    }
}

TEST(exporter, gifFramesHoldOnlyTheChangedRectangle) {
    // 6 x 4 pictures, red on blue so that a swap of channels shows; frame 2
    // equals frame 1 and lengthens it, frame 3 changes one corner pixel.
    const uint32_t r = 0xFFFF0000, b = 0xFF0000FF, g = 0xFF00FF00;
    picture p0(24, b), p1 = p0, p3;
    // The changed pixels lie at 2,1 and 3,2. The smallest rectangle around both is 2 x 2 and takes
    // in two unchanged pixels, which gives the area of 4 expected below.
    p1[1 * 6 + 2] = r;
    p1[2 * 6 + 3] = r;
    p3 = p1;
    p3[3 * 6 + 5] = g;
    tempdir dir;
    std::string error;
    auto w = makeanimwriter(dir / "t.gif", 6, 4, true, error);
    ASSERT_TRUE(w) << error;
    // Four pictures of 40 ms become three frames: the second p1 lengthens the first to 80 ms, so
    // the starts are 0, 40 and 120.
    for (const picture* p : {&p0, &p1, &p1, &p3}) ASSERT_TRUE(w->add(p->data(), 40));
    EXPECT_EQ(filesin(dir).size(), 1u);
    EXPECT_NE(filesin(dir)[0], "t.gif") << "written under a temporary name until complete";
    ASSERT_TRUE(w->finish());
    EXPECT_EQ(filesin(dir), std::vector<std::string>{"t.gif"});
    film f = readgif(dir / "t.gif");
    ASSERT_EQ(f.frames.size(), 3u);
    EXPECT_EQ(f.areas, (std::vector<int32_t>{24, 2 * 2, 1}));
    EXPECT_EQ(f.starts, (std::vector<int32_t>{0, 40, 120}));
    EXPECT_EQ(f.loops, 0);
    // The frames read back are whole pictures, although the file holds just 4 pixels for the
    // second and 1 for the third; a rectangle put in the wrong place would show here.
    EXPECT_TRUE(samepixels(f.frames[0], p0, 6));
    EXPECT_TRUE(samepixels(f.frames[1], p1, 6));
    EXPECT_TRUE(samepixels(f.frames[2], p3, 6));
}

TEST(exporter, gifFramesOfManyColoursFallBackToTheColourCube) {
    // 20 x 20 of 400 different colours: more than a colour table holds.
    picture p(400);
    // The largest product, 399 * 40503 = 16160697, is below 2 to the 24th, so the mask cuts
    // nothing off and all 400 colours differ.
    for (size_t i = 0; i < p.size(); i++) p[i] = 0xFF000000u | (uint32_t(i * 40503u) & 0xFFFFFF);
    tempdir dir;
    std::string error;
    auto w = makeanimwriter(dir / "many.gif", 20, 20, false, error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->add(p.data(), 100));
    ASSERT_TRUE(w->finish());
    film f = readgif(dir / "many.gif");
    ASSERT_EQ(f.frames.size(), 1u);
    // Each channel within half a step of the cube (51 for red and blue, 42.5 for green).
    for (size_t i = 0; i < p.size(); i++) {
        // Steps of 51 and 42.5 give 6 levels of red and blue and 7 of green, and 6 * 7 * 6 = 252
        // colours fit a table of 256. The nearest level is at most 25.5 or 21.25 away, hence the
        // limits 26 and 22.
        uint32_t a = p[i], c = f.frames[0][i];
        // The channels become int before the subtraction, as an unsigned difference below zero
        // would wrap to a huge number.
        EXPECT_LE(std::abs(int(a >> 16 & 255) - int(c >> 16 & 255)), 26) << i;
        EXPECT_LE(std::abs(int(a >> 8 & 255) - int(c >> 8 & 255)), 22) << i;
        EXPECT_LE(std::abs(int(a & 255) - int(c & 255)), 26) << i;
    }
}

TEST(exporter, filmScheduleCoversTheShow) {
    struct row {
        int32_t fps;
        bool out;
        // The whole show leaves out its end: 45 * 25 = 1125 frames, the last at 1124 * 40 = 44960.
        // The flight out includes the arrival: 15 * 25 + 1 = 376 frames, the last at 20000.
        int32_t start, count, last, lastduration;
    } rows[] = {
        {25, false, 0, 1125, 44960, 40},  {30, false, 0, 1350, 44966, 33},
        {7, false, 0, 315, 44857, 142},   {25, true, 5000, 376, 20000, 40},
        {1, true, 5000, 16, 20000, 1000},
    };
    for (const row& r : rows) {
        filmoptions o;
        o.fps = r.fps;
        o.outonly = r.out;
        filmtimes t = filmschedule(o);
        EXPECT_EQ(t.start, r.start) << r.fps;
        EXPECT_EQ(t.count, r.count) << r.fps;
        EXPECT_EQ(t.at(t.count - 1), r.last) << r.fps;
        EXPECT_EQ(t.duration(t.count - 1), r.lastduration) << r.fps;
        // The durations must add up to the span of the starts, or the film drifts. At 30 frames a
        // second, 1350 frames of 33 ms would make 44550, while 44966 + 33 = 44999 is wanted.
        int64_t sum = 0;
        for (int32_t i = 0; i < t.count; i++) sum += t.duration(i);
        EXPECT_EQ(sum, r.last - r.start + r.lastduration) << r.fps;
    }
}

TEST(exporter, aSequenceNeverReplacesPicturesUnaskedNorRemovesOnesItDidNotMake) {
    tempdir dir;
    std::ofstream(dir / "film-0001.png") << "mine";
    // The flight out at one frame a second is 16 pictures, film-0000.png to film-0015.png, so the
    // file made above stands in the way of the second.
    std::vector<std::string> args = {"--size=64x64", "--fps=1", "--part=out", "-w",
                                     "30",           "一",      "film.png"};
    result r = run(dir, "quillarc-export", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("film-0001.png exists (1 picture of this sequence); --replace"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(filesin(dir), std::vector<std::string>{"film-0001.png"});
    EXPECT_EQ(readall(dir / "film-0001.png"), "mine");
    // Asked to replace, the writer writes over it; a cancelled export then
    // removes only the pictures it made.
    std::unique_ptr<animwriter> w = makepngframes(dir / "film.png", 4, 4);
    std::vector<uint32_t> pixels(16, 0xFF0000);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(w->add(pixels.data(), 40));
    EXPECT_EQ(filesin(dir),
              (std::vector<std::string>{"film-0000.png", "film-0001.png", "film-0002.png"}));
    // film-0001.png was there before the writer started and has to stay, while film-0000.png and
    // film-0002.png are its own and go.
    w->discard();
    EXPECT_EQ(filesin(dir), std::vector<std::string>{"film-0001.png"});
    args.insert(args.begin(), "--replace");
    EXPECT_EQ(run(dir, "quillarc-export", args).status, 0);
    EXPECT_NE(readall(dir / "film-0001.png"), "mine");
}

TEST(exporter, partialFilesOfAKilledExportGoAtTheNextExportOfTheSameOutput) {
    tempdir dir;
    for (const char* n :
         {".film.gif.part-AAAAAA", ".film.png.part-BBBBBB", ".film-0003.png.part-CCCCCC",
          ".film-12345.png.part-DDDDDD", ".other.gif.part-EEEEEE", ".film-03.png.part-FFFFFF",
          ".film.gif.part-GGGGGG"})
        std::ofstream(dir / n) << "partial";
    // One that a running export holds.
    int held = open((dir / ".film.gif.part-GGGGGG").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // An flock belongs to one opening of the file and not to the process, so removepartials meets
    // this lock although it runs in the same process.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    removepartials(dir / "film.gif");
    // Takes the partial file of film.png itself and those of its numbered pictures, 0003 and 12345
    // alike. film-03 has fewer than four digits, so it is no picture of this sequence and stays.
    removepartials(dir / "film.png");
    // Closing gives up the lock, so it has to come after both calls; earlier, the held file would
    // be removed too.
    close(held);
    EXPECT_EQ(filesin(dir),
              (std::vector<std::string>{".film-03.png.part-FFFFFF", ".film.gif.part-GGGGGG",
                                        ".other.gif.part-EEEEEE"}));
}

namespace {

// Whether a picture has a pixel darker than white; and whether any lies
// within border pixels of its edge.
bool hasink(const picture& p) {
    return std::any_of(p.begin(), p.end(), [](uint32_t c) { return (c & 0xFFFFFF) != 0xFFFFFF; });
}
// The picture must hold w * h pixels, row after row. For 320 x 180 and a border of 2, columns 0,
// 1, 318 and 319 and rows 0, 1, 178 and 179 are looked at.
bool inkatedge(const picture& p, int32_t w, int32_t h, int32_t border) {
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            if ((x < border || y < border || x >= w - border || y >= h - border) &&
                (p[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

}  // namespace

TEST(exporter, theBrushStyleFliesAntialiasedStrokesOverAnyBackground) {
    tempdir dir;
    // One frame in flight, the canvas as large as the picture.
    auto frame = [&](const std::string& style, const std::string& out,
                     std::vector<std::string> more = {}) {
        // Both ends of a clip are included, so equal --from and --to give exactly one frame, the
        // one at 12 s, which is read back as number 0.
        std::vector<std::string> args = {"--size", "400x300", "--no-fit", "-w", "80",      "--from",
                                         "12",     "--to",    "12",       "-q", "--style", style};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("永和九年");
        args.push_back(out);
        result r = run(dir, "quillarc-export", args);
        EXPECT_EQ(r.status, 0) << style << ": " << r.err;
        picture p;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(readpngalpha(framename(dir / out, 0), p, w, h)) << out;
        return p;
    };
    picture brush = frame("brush", "b.png"), five = frame("5", "f.png");
    picture one = frame("1", "o.png");
    picture clear = frame("brush", "t.png", {"--background", "transparent"});
    ASSERT_EQ(brush.size(), size_t(400 * 300));
    EXPECT_EQ(five, brush);
    // Style 1 is black and white; the brush style's edges are grey, and
    // over transparency their ink is the alpha.
    auto light = [](uint32_t c) { return int32_t(c & 0xFF); };
    int32_t grey = 0, greyone = 0, inked = 0;
    // Each comparison counts as 0 or 1. Black and white themselves are not grey, so solid strokes
    // and empty paper add nothing to grey.
    for (size_t i = 0; i < brush.size(); i++) {
        grey += light(brush[i]) > 0 && light(brush[i]) < 255;
        greyone += light(one[i]) > 0 && light(one[i]) < 255;
        inked += light(brush[i]) < 128;
        // Black ink over white with alpha a leaves the light 255 - a, so a pixel of light 200 on
        // white must have alpha 55 on the transparent picture.
        ASSERT_EQ(int32_t(clear[i] >> 24), 255 - light(brush[i])) << i;
    }
    // A floor for the ink, since with no ink at all the next check would ask for hardly any grey.
    EXPECT_GT(inked, 200);
    EXPECT_GT(grey, inked / 4);
    EXPECT_EQ(greyone, 0);
    EXPECT_NE(brush, one);
}

TEST(exporter, aFittedLineLiesInsideThePictureAtRestAndOnArrival) {
    for (const char* size : {"960x540", "320x180"}) {
        SCOPED_TRACE(size);
        tempdir dir;
        result r = run(dir, "quillarc-export", {"--size", size, "--fps", "2", "-q", "", "f.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        // At 2 frames a second the 45 s give 90 pictures, number i at i * 500 ms, so pictures 4,
        // 14, 50 and 84 are the moments 2, 7, 25 and 42 s. The others need only show some ink.
        for (int32_t i = 0; i < 90; i++) {
            picture p;
            int32_t w = 0, h = 0;
            ASSERT_TRUE(readpng(framename(dir / "f.png", i), p, w, h)) << i;
            EXPECT_TRUE(hasink(p)) << "frame " << i;
            // The glyphs (2 s), the layout (7 s), the arrival (25 s), home (42 s).
            if (i == 4 || i == 14 || i == 50 || i == 84) {
                EXPECT_FALSE(inkatedge(p, w, h, 2)) << "frame " << i;
            }
        }
    }
}

TEST(exporter, clipsGiveTheProgramsFramesAtTheMomentsTheyPromise) {
    tempdir dir;
    const std::vector<std::string> common = {"--size", "160x120", "--fps", "5", "-w", "30", "-q"};
    // Exports the text with extra options and returns how many pictures came out, counted from 0
    // up to the first missing number. Each call needs an output name of its own, or pictures of an
    // earlier clip would be counted too.
    auto exportpng = [&](std::vector<std::string> extra, const std::string& out) {
        std::vector<std::string> a = common;
        a.insert(a.end(), extra.begin(), extra.end());
        a.insert(a.end(), {"飞一", out});
        result r = run(dir, "quillarc-export", a);
        EXPECT_EQ(r.status, 0) << r.err;
        int32_t n = 0;
        while (std::filesystem::exists(framename(dir / out, n))) n++;
        return n;
    };
    auto frame = [&](const std::string& out, int32_t i) {
        picture p;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(readpng(framename(dir / out, i), p, w, h)) << out << " " << i;
        return p;
    };
    // Picture j of this reference is the program at j * 200 ms; the clips below are matched
    // against it by these numbers.
    ASSERT_EQ(exportpng({}, "ref.png"), 225);  // a frame every 200 ms of program time
    struct clip {
        std::vector<std::string> args;
        // Clip time times 5, and one more where the end is included: 12 to 14 s gives 2 * 5 + 1 =
        // 11. At double speed a step covers 400 ms, and 45000 / 400 = 112.5 rounds up to 113.
        int32_t count;
        // At half speed a step covers 100 ms, so only even frames have a partner in the reference:
        // frame 2 lies at 20.2 s, picture 101.
        std::vector<std::pair<int32_t, int32_t>> same;  // (frame, frame of ref)
    } clips[] = {
        {{"--from", "12", "--to", "14"}, 11, {{0, 60}, {10, 70}}},
        {{"--from", "44"}, 5, {{0, 220}, {4, 224}}},
        {{"--speed", "2"}, 113, {{0, 0}, {1, 2}, {60, 120}, {112, 224}}},
        {{"--speed", "0.5", "--from", "20", "--to", "21"}, 11, {{0, 100}, {2, 101}, {10, 105}}},
        // Still phases of 1 s: [0, 1), [9, 21), [30, 41).
        {{"--hold", "1"}, 120, {{0, 0}, {4, 4}, {5, 45}, {65, 105}, {66, 150}, {119, 204}}},
        {{"--part", "out", "--hold", "0.4"}, 53, {{0, 48}, {2, 50}, {52, 100}}},
        // Out and back: [9.5, 20.5), [29.5, 40.5).
        {{"--loop", "out-and-back"}, 110, {}},
        // With still phases of 2 s: [9, 21), [29, 41).
        {{"--loop", "out-and-back", "--hold", "2"},
         120,
         {{0, 45}, {10, 55}, {59, 104}, {60, 145}, {80, 165}, {119, 204}}},
    };
    // Numbers the outputs in table order. The checks after the loop name c6 and c7, the two
    // out-and-back clips, so a row put in before them shifts those names.
    int32_t k = 0;
    for (const clip& c : clips) {
        std::string out = "c" + std::to_string(k++) + ".png";
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        ASSERT_EQ(exportpng(c.args, out), c.count);
        for (auto [i, j] : c.same)
            EXPECT_TRUE(samepixels(frame(out, i), frame("ref.png", j), 160)) << i;
    }
    // The loop ends where it begins, at home: its last frame runs on into its first.
    std::string loop = "c7.png";
    EXPECT_TRUE(samepixels(frame(loop, 119), frame(loop, 0), 160));
    EXPECT_TRUE(samepixels(frame("c6.png", 109), frame("c6.png", 0), 160));
    // Frame 50 lies at 9 + 10 = 19 s of the program. It must differ from home, or a film that
    // stands still would pass the two checks above.
    EXPECT_FALSE(samepixels(frame(loop, 50), frame(loop, 0), 160));
}
