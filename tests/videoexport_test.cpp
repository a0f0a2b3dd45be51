// quillarc-export's videos and colours: the MP4 and WebM files decode (as
// ffprobe and ffmpeg read them) to the program's own frames within the
// codec's error, at the frame rate and for the time asked; a transparent
// background is alpha 0 and the ink the colour asked for, in every kind of
// file that holds alpha.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/framesequence.h"
#include "exporttesting.h"
#include "pngread.h"
#include "tools/export/animwriter.h"
#include "tools/export/framecolours.h"

namespace {

constexpr int32_t W = 480, H = 360;
constexpr uint32_t white = 0xFFFFFFFF, black = 0xFF000000;

// The flight out of a short line, small enough that it stays in the picture.
std::vector<std::string> flightout(int32_t fps, std::vector<std::string> more,
                                   const std::string& out) {
    std::vector<std::string> a = {"--size", std::to_string(W) + "x" + std::to_string(H),
                                  "--fps",  std::to_string(fps),
                                  "--part", "out",
                                  "-t",     "6",
                                  "-w",     "60",
                                  "-q"};
    a.insert(a.end(), more.begin(), more.end());
    a.push_back("飞字");
    a.push_back(out);
    return a;
}

// Every frame of a video as ffmpeg decodes it, 0xAARRGGBB (alpha through
// libvpx's decoder when asked).
std::vector<picture> decode(const tempdir& dir, const std::string& file, bool alpha = false) {
    std::vector<std::string> args = {"-v", "error", "-y"};
    if (alpha) args.insert(args.end(), {"-c:v", "libvpx-vp9"});
    args.insert(args.end(), {"-i", file, "-f", "rawvideo", "-pix_fmt", "bgra", "frames.raw"});
    result r = runin(dir, "ffmpeg", args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string raw = readall(dir / "frames.raw");
    std::filesystem::remove(dir / "frames.raw");
    std::vector<picture> frames(raw.size() / (size_t(W) * H * 4), picture(size_t(W) * H));
    for (size_t k = 0; k < frames.size(); k++)
        memcpy(frames[k].data(), raw.data() + k * frames[k].size() * 4, frames[k].size() * 4);
    return frames;
}

// A PNG with its alpha.
picture readrgba(const std::string& path) {
    picture p;
    int32_t w, h;
    if (!readpngalpha(path, p, w, h)) p.clear();
    return p;
}

// Pixels whose green differs by more than half.
size_t strayed(const picture& a, const picture& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++)
        n += std::abs(int(a[i] >> 8 & 0xFF) - int(b[i] >> 8 & 0xFF)) > 127;
    return n;
}

// Mean absolute difference of the colour channels, grey levels.
double meandifference(const picture& a, const picture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        for (int shift : {16, 8, 0})
            sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
    return sum / (3.0 * double(a.size()));
}

}  // namespace

TEST(videoexport, mp4AndWebmDecodeToTheProgramsFramesAtTheirRateAndLength) {
    tempdir dir;
    // The program's frames at 10 frames a second: frame k is program time
    // 5000 + 100 k, as frame 6 k is at 60.
    result p = run(dir, "quillarc-export", flightout(10, {}, "ref.png"));
    ASSERT_EQ(p.status, 0) << p.err;
    struct row {
        const char* file;
        const char* codec;
        int32_t fps;
    } rows[] = {{"film.mp4", "h264", 10}, {"film.webm", "vp9", 10}, {"film60.mp4", "h264", 60}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        result e = run(dir, "quillarc-export", flightout(r.fps, {}, r.file));
        ASSERT_EQ(e.status, 0) << e.err;
        int32_t frames = 15 * r.fps + 1;  // both ends of the flight out
        auto m = probe(dir, r.file);
        EXPECT_EQ(m["codec_name"], r.codec);
        EXPECT_EQ(m["width"], std::to_string(W));
        EXPECT_EQ(m["height"], std::to_string(H));
        EXPECT_EQ(m["pix_fmt"], "yuv420p");
        EXPECT_EQ(m["r_frame_rate"], std::to_string(r.fps) + "/1");
        EXPECT_EQ(m["nb_read_frames"], std::to_string(frames));
        EXPECT_NEAR(atof(m["duration"].c_str()), double(frames) / r.fps, 0.002);

        std::vector<picture> video = decode(dir, r.file);
        ASSERT_EQ(video.size(), size_t(frames));
        for (int32_t k : {0, 40, 60, 80, 100, 150}) {
            SCOPED_TRACE(k);
            picture ref = readrgba(framename(dir / "ref.png", k));
            ASSERT_EQ(ref.size(), size_t(W) * H);
            size_t inked = size_t(std::count(ref.begin(), ref.end(), black));
            ASSERT_GT(inked, 40u) << "the frame has ink";
            const picture& v = video[size_t(k) * r.fps / 10];
            EXPECT_LT(meandifference(v, ref), 1.0);
            size_t off = strayed(v, ref);
            EXPECT_LE(off, inked / 10);
            // In flight, the frame a second away is clearly another.
            if (k >= 60 && k <= 100) {
                picture other = readrgba(framename(dir / "ref.png", k + 10));
                EXPECT_GT(strayed(v, other), 3 * off + 20);
            }
        }
    }
}

TEST(videoexport, backgroundAndInkTakeTheirColoursAndTransparencyInEveryFile) {
    tempdir dir;
    // The plain frames at 2 a second, then the same in other colours.
    result p = run(dir, "quillarc-export", flightout(2, {}, "ref.png"));
    ASSERT_EQ(p.status, 0) << p.err;
    const int32_t count = 31, period = 500;
    std::vector<picture> ref;
    for (int32_t k = 0; k < count; k++) ref.push_back(readrgba(framename(dir / "ref.png", k)));
    const uint32_t ink = 0xFFC04000;
    struct row {
        const char* file;
        const char* background;
        uint32_t backpixel;  // what the background becomes
        int tolerance;       // per channel and alpha, a lossy codec's error
    } rows[] = {
        {"t.png", "transparent", 0, 0},      {"t.webp", "transparent", 0, 0},
        {"t.gif", "transparent", 0, 0},      {"t.webm", "transparent", 0, 40},
        {"c.png", "#102030", 0xFF102030, 0}, {"c.webp", "navy", 0xFF000080, 0},
        {"c.gif", "#102030", 0xFF102030, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        result e = run(dir, "quillarc-export",
                       flightout(2, {"--background", r.background, "--ink", "#C04000"}, r.file));
        ASSERT_EQ(e.status, 0) << e.err;
        std::string name = r.file, ext = name.substr(name.rfind('.'));
        std::vector<picture> got;
        if (ext == ".png")
            for (int32_t k = 0; k < count; k++) got.push_back(readrgba(framename(dir / r.file, k)));
        else if (ext == ".webp")
            got = readwebp(dir / r.file).everyperiod(period);
        else if (ext == ".gif")
            got = readgif(dir / r.file).everyperiod(period);
        else
            got = decode(dir, r.file, true);
        ASSERT_EQ(got.size(), size_t(count));
        // Where the wanted pixel is transparent only the alpha counts.
        auto near = [&](uint32_t a, uint32_t b) {
            for (int shift : {24, 16, 8, 0}) {
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > r.tolerance)
                    return false;
                if (!(b >> 24)) break;
            }
            return true;
        };
        size_t allinked = 0;
        for (int32_t k = 0; k < count; k++) {
            size_t wrong = 0, inked = 0;
            for (size_t i = 0; i < ref[k].size(); i++) {
                ASSERT_TRUE(ref[k][i] == white || ref[k][i] == black)
                    << "the canvas is two-coloured";
                uint32_t want = ref[k][i] == white ? r.backpixel : ink;
                inked += ref[k][i] == black;
                if (!near(got[k][i], want)) wrong++;
            }
            allinked += inked;
            // A lossy codec strays at a few pixels next to the strokes.
            EXPECT_LE(wrong, r.tolerance ? inked / 4 : 0) << "frame " << k;
        }
        EXPECT_GT(allinked, 10000u) << "the film has ink";
    }
}

TEST(videoexport, recolouringCoversEdgesByTheirLightness) {
    // Grey canvas pixels are part ink: over a transparent background the
    // ink's colour with that cover as alpha, else a blend.
    struct row {
        bool transparent;
        uint32_t canvas, want;
    } rows[] = {
        {true, 0xFFFFFFFF, 0x00C04000},  {true, 0xFF000000, 0xFFC04000},
        {true, 0xFF808080, 0x7FC04000},  {false, 0xFFFFFFFF, 0xFF102030},
        {false, 0xFF000000, 0xFFC04000}, {false, 0xFF808080, 0xFF683018},
        {false, 0x00FFFFFF, 0xFF102030},  // the canvas's top byte means nothing
    };
    for (const row& r : rows) {
        filmcolours c;
        c.transparent = r.transparent;
        c.background = 0x102030;
        c.ink = 0xC04000;
        recolouring t(c);
        uint32_t out = 0;
        t.apply(&r.canvas, &out, 1);
        EXPECT_EQ(out, r.want) << std::hex << r.canvas << " " << r.transparent;
    }
    struct named {
        const char* text;
        bool ok;
        uint32_t rgb;
    } names[] = {{"#A0b1C2", true, 0xA0B1C2}, {"Orange", true, 0xFFA500},
                 {"grey", true, 0x808080},    {"#A0B1C", false, 0},
                 {"#A0B1C2D", false, 0},      {"A0B1C2", false, 0},
                 {"#-1-1-1", false, 0},       {"", false, 0},
                 {"transparent", false, 0}};
    for (const named& n : names) {
        uint32_t rgb = 0;
        EXPECT_EQ(readcolour(n.text, rgb), n.ok) << n.text;
        if (n.ok) {
            EXPECT_EQ(rgb, n.rgb) << n.text;
        }
    }
}

TEST(videoexport, aTransparentGifClearsEachFrameBeforeTheNext) {
    // An ink dot that moves and then goes: a transparent index cannot take
    // paint away, so each frame is cleared to the background after it.
    const uint32_t dot = 0xFF123456;
    picture p0(24, 0), p1(24, 0), p2(24, 0);
    p0[1 * 6 + 1] = dot;
    p1[2 * 6 + 4] = dot;
    p1[3 * 6 + 5] = 0x7F123456;  // under half covered: transparent
    tempdir dir;
    animformat f;
    f.width = 6;
    f.height = 4;
    f.alpha = true;
    std::string error;
    auto w = makeanimwriter(dir / "t.gif", f, error);
    ASSERT_TRUE(w) << error;
    for (const picture* p : {&p0, &p1, &p1, &p2}) ASSERT_TRUE(w->add(p->data(), 100));
    ASSERT_TRUE(w->finish());
    std::vector<picture> got = readgif(dir / "t.gif").everyperiod(100);
    ASSERT_EQ(got.size(), 4u);
    p1[3 * 6 + 5] = 0;
    EXPECT_EQ(got[0], p0);
    EXPECT_EQ(got[1], p1);
    EXPECT_EQ(got[2], p1);
    EXPECT_EQ(got[3], p2);
}
