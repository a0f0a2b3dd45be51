// The export dialog's choices as the exporter's command line: each choice
// gives its own option and only that, the window's size is made even for
// MP4, and every command line the choices give is one the exporter takes.
#include "app/exportchoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "exporttesting.h"

// The expected command line is made from the plain one by taking out and adding a row's options;
// after the comparison the exporter runs with the real arguments.
TEST(exportchoices, eachChoiceGivesItsOwnOptionsAndTheExporterTakesThem) {
    // The odd canvas, 641 x 361, shows where the size is rounded: it is kept for the default kind
    // and becomes 640 x 360 for MP4.
    const exportline line{.text = "飞字",
                          .stroke = 6.5,
                          .charwidth = 40,
                          .charheight = 48,
                          .style = 2,
                          .canvaswidth = 641,
                          .canvasheight = 361};
    const std::vector<std::string> plain = {
        "--progress-lines", "--size=960x540", "--style=2", "--part=whole", "--", "飞字"};
    struct row {
        const char* what;
        // Changes a freshly made exportchoices, so what a row leaves alone keeps its default.
        std::function<void(exportchoices&)> choose;
        std::vector<std::string> gone, added;  // against the plain line
        // Handed to exportarguments beside the choices and not as one of them; rows that leave it
        // out get false.
        bool replace = false;
    } rows[] = {
        {"defaults", [](exportchoices&) {}, {}, {}},
        {"size 640", [](exportchoices& c) { c.size = 1; }, {"--size=960x540"}, {"--size=640x360"}},
        {"size 1280",
         [](exportchoices& c) { c.size = 2; },
         {"--size=960x540"},
         {"--size=1280x720"}},
        {"the window's size",
         [](exportchoices& c) { c.size = 3; },
         {"--size=960x540"},
         {"--size=641x361"}},
        {"the window's size, even for MP4",
         [](exportchoices& c) {
             c.size = 3;
             c.kind = ".mp4";
         },
         {"--size=960x540"},
         {"--size=640x360"}},
        {"the flight out", [](exportchoices& c) { c.part = 1; }, {"--part=whole"}, {"--part=out"}},
        {"out and back",
         [](exportchoices& c) { c.loop = true; },
         {"--part=whole"},
         {"--loop=out-and-back"}},
        {"not fitted",
         [](exportchoices& c) { c.fit = false; },
         {},
         {"--stroke-width=6.5", "--char-width=40", "--char-height=48"}},
        {"transparent",
         [](exportchoices& c) { c.background = 1; },
         {},
         {"--background=transparent"}},
        {"twice as fast", [](exportchoices& c) { c.speed = 1; }, {}, {"--speed=2"}},
        {"four times as fast", [](exportchoices& c) { c.speed = 2; }, {}, {"--speed=4"}},
        {"replacing pictures", [](exportchoices&) {}, {}, {"--replace"}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        exportchoices c;
        r.choose(c);
        tempdir dir;
        // Built after choose has run, since a row may change the kind and with it the extension.
        std::string out = dir / ("clip" + c.kind);
        std::vector<std::string> args = exportarguments(c, line, r.replace, out);
        // back and pop_back are undefined on an empty vector, so the test has to stop here.
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args.back(), out);
        args.pop_back();
        std::vector<std::string> want = plain;
        // Whatever a row lists as gone must stand in the plain line; otherwise find returns the
        // end, which erase must not be given.
        for (const std::string& g : r.gone) want.erase(std::find(want.begin(), want.end(), g));
        // The options before the "--" that ends them.
        want.insert(want.end() - 2, r.added.begin(), r.added.end());
        // Sorted copies are compared, so the order of the options is left free.
        std::vector<std::string> sortedargs = args, sortedwant = want;
        std::sort(sortedargs.begin(), sortedargs.end());
        std::sort(sortedwant.begin(), sortedwant.end());
        EXPECT_EQ(sortedargs, sortedwant);
        // Sorting hides where the -- stands, so its place just before the text is checked on the
        // unsorted arguments.
        EXPECT_EQ(args.end()[-2], "--");
        // The exporter takes the command line (one frame a second, quiet).
        args.insert(args.begin(), {"--fps=1", "-q"});
        args.push_back(out);
        result e = run(dir, "quillarc-export", args);
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_TRUE(std::filesystem::exists(out));
    }
}

// The dialog refuses before the exporter starts exactly the choices the
// exporter would refuse: a transparent background it cannot write.
TEST(exportchoices, theDialogRefusesWhatTheExporterCannotWrite) {
    // Small and even, so that MP4 has no reason to refuse the size and the background alone
    // decides.
    const exportline line{.text = "飞", .canvaswidth = 320, .canvasheight = 180};
    for (const char* kind : exportextensions)
        for (int32_t background = 0; background < exportbackgroundchoices; ++background) {
            exportchoices c;
            c.kind = kind;
            c.background = background;
            c.size = 3;
            SCOPED_TRACE(std::string(kind) + " background " + std::to_string(background));
            tempdir dir;
            std::string out = dir / (std::string("clip") + kind);
            std::vector<std::string> args = exportarguments(c, line, false, out);
            // One frame a second up to 1 s keeps each run to two frames.
            args.insert(args.begin(), {"--fps=1", "-q", "--to=1"});
            result e = run(dir, "quillarc-export", args);
            // Compares two truths, so it fails both when the dialog lets through what the exporter
            // refuses and when it refuses what the exporter would write.
            EXPECT_EQ(exportrefusal(c) != nullptr, e.status != 0) << e.err;
        }
}
