// Running the exporter and other programs from tests: each in the test's
// own folder, with what it printed; and reading back the animations it
// writes.
#pragma once

#include <gif_lib.h>
#include <sys/wait.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testfiles.h"

struct result {
    int status;
    std::string out, err;
};

inline std::string readall(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string bindir() {
    const char* bin = getenv("QUILLARC_BIN");
    return bin ? bin : std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The shell's command that runs program in dir, HOME there too.
inline std::string commandin(const tempdir& dir, const std::string& program,
                             const std::vector<std::string>& args) {
    std::string cmd = "cd " + quote(dir.path.string()) + " && HOME=" + quote(dir.path.string()) +
                      " exec " + quote(program);
    for (const std::string& a : args) cmd += " " + quote(a);
    return cmd;
}

// Runs a command in dir, HOME there too; standard output and errors kept
// apart.
inline result runin(const tempdir& dir, const std::string& program,
                    const std::vector<std::string>& args) {
    std::string cmd = commandin(dir, program, args) + " >out.txt 2>err.txt";
    int rc = system(cmd.c_str());
    result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readall(dir / "out.txt"),
             readall(dir / "err.txt")};
    std::filesystem::remove(dir / "out.txt");
    std::filesystem::remove(dir / "err.txt");
    return r;
}

// Runs a program of the build in dir with the given arguments.
inline result run(const tempdir& dir, const std::string& program,
                  const std::vector<std::string>& args) {
    return runin(dir, bindir() + "/" + program, args);
}

// Files in dir (hidden ones too).
inline std::vector<std::string> filesin(const tempdir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ffprobe's answers about the first video stream of a file, as key=value:
// codec_name, width, height, pix_fmt, nb_read_frames, r_frame_rate and the
// file's duration.
inline std::map<std::string, std::string> probe(const tempdir& dir, const std::string& file) {
    result r = runin(dir, "ffprobe",
                     {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,width,height,pix_fmt,nb_read_frames,r_frame_rate:format="
                      "duration",
                      "-of", "default=nw=1", file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> m;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        std::string line = r.out.substr(at, end - at);
        size_t eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return m;
}

using picture = std::vector<uint32_t>;  // 0xAARRGGBB

// A decoded animation: each picture as a player shows it and the time it
// starts at.
struct film {
    int32_t width = 0, height = 0;
    std::vector<picture> frames;
    std::vector<int32_t> starts;  // ms
    std::vector<int32_t> areas;   // pixels each frame's rectangle covers (GIF)
    std::vector<int> disposals;   // what each frame becomes after its time (GIF)
    int loops = -1;               // GIF: -1 when no loop block; 0 forever
    int32_t end = 0;              // ms, when the last frame ends
    // The picture shown at time ms.
    const picture& at(int32_t ms) const {
        size_t k = 0;
        while (k + 1 < starts.size() && starts[k + 1] <= ms) k++;
        return frames[k];
    }
    // The picture shown at the start of every period of periodms, to the end.
    std::vector<picture> everyperiod(int32_t periodms) const {
        std::vector<picture> out;
        for (size_t k = 0; k < frames.size(); k++) {
            int32_t until = k + 1 < starts.size() ? starts[k + 1] : end;
            while (int32_t(out.size()) * periodms < until) out.push_back(frames[k]);
        }
        return out;
    }
};

// A GIF as a player shows it: each frame painted over the picture before,
// then, "restored to background", cleared to transparent after its time.
inline film readgif(const std::string& path) {
    film f;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return f;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &err);
        return f;
    }
    f.width = gif->SWidth;
    f.height = gif->SHeight;
    picture canvas(size_t(f.width) * f.height, 0);
    int32_t time = 0;
    for (int k = 0; k < gif->ImageCount; k++) {
        const SavedImage& im = gif->SavedImages[k];
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, k, &gcb);
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = im.ImageDesc;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                int i = im.RasterBits[y * d.Width + x];
                if (i == gcb.TransparentColor) continue;
                const GifColorType& c = map->Colors[i];
                canvas[size_t(d.Top + y) * f.width + d.Left + x] =
                    0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
        f.frames.push_back(canvas);
        f.starts.push_back(time);
        f.areas.push_back(d.Width * d.Height);
        f.disposals.push_back(gcb.DisposalMode);
        time += gcb.DelayTime * 10;
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < d.Height; y++)
                for (int x = 0; x < d.Width; x++)
                    canvas[size_t(d.Top + y) * f.width + d.Left + x] = 0;
    }
    f.end = time;
    // The loop block stands before the first picture, among its extensions.
    auto findloop = [&](const ExtensionBlock* blocks, int n) {
        for (int e = 0; e + 1 < n; e++)
            if (blocks[e].Function == APPLICATION_EXT_FUNC_CODE && blocks[e].ByteCount == 11 &&
                memcmp(blocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
                f.loops = blocks[e + 1].Bytes[1] | blocks[e + 1].Bytes[2] << 8;
    };
    if (gif->ImageCount > 0)
        findloop(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
    findloop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    DGifCloseFile(gif, &err);
    return f;
}

// An animated WebP as libwebp's decoder composes it; loops is its count.
inline film readwebp(const std::string& path) {
    film f;
    std::string bytes = readall(path);
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions o;
    WebPAnimDecoderOptionsInit(&o);
    o.color_mode = MODE_BGRA;
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &o);
    if (!dec) return f;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(dec, &info);
    f.loops = int(info.loop_count);
    f.width = int32_t(info.canvas_width);
    f.height = int32_t(info.canvas_height);
    while (WebPAnimDecoderHasMoreFrames(dec)) {
        uint8_t* buf;
        int end;
        if (!WebPAnimDecoderGetNext(dec, &buf, &end)) break;
        picture p(size_t(f.width) * f.height);
        memcpy(p.data(), buf, p.size() * 4);  // BGRA bytes are 0xAARRGGBB words
        f.frames.push_back(p);
        f.starts.push_back(f.end);
        f.end = end;
    }
    WebPAnimDecoderDelete(dec);
    return f;
}
