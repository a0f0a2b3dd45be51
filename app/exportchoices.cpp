/*
 * Carries the export choices into two text forms, settings keys and the exporter's command line,
 * and reads the keys back. The numeric choices are indexes into the tables here or codes compared
 * with 1. readexportchoices skips a value it cannot use, so the struct passed in supplies the
 * defaults. exportarguments does not consult exportrefusal, so a caller that wants the refusal has
 * to ask for it first.
 */
#include "app/exportchoices.h"

#include <charconv>
#include <cstdio>

const char* const exportextensions[5] = {".gif", ".mp4", ".webm", ".webp", ".png"};
// The settings keep the index, so reordering these entries would change what a saved size means;
// index 3, just past the table, is the window's own size.
const exportsize exportsizes[exportsizechoices - 1] = {{960, 540}, {640, 360}, {1280, 720}};
const char* const exportspeeds[exportspeedchoices] = {"1", "2", "4"};

namespace {

void readchoice(const std::map<std::string, std::string>& keys, const char* key, int32_t count,
                int32_t& v) {
    auto k = keys.find(key);
    if (k == keys.end()) return;
    int32_t r = 0;
    const char* end = k->second.data() + k->second.size();
    auto [p, e] = std::from_chars(k->second.data(), end, r);
    // The whole text has to be a number in range: with a count of 4, "3" is taken, while "4",
    // "-1", "2x" and an empty text leave v alone.
    if (e == std::errc() && p == end && r >= 0 && r < count) v = r;
}

void readflag(const std::map<std::string, std::string>& keys, const char* key, bool& v) {
    auto k = keys.find(key);
    if (k == keys.end()) return;
    if (k->second == "true" || k->second == "false") v = k->second == "true";
}

}  // namespace

// The key names have to match those in readexportchoices, or a choice would not come back.
std::map<std::string, std::string> exportchoicekeys(const exportchoices& c) {
    return {{"folder", c.folder},
            {"kind", c.kind},
            {"size", std::to_string(c.size)},
            {"part", std::to_string(c.part)},
            {"background", std::to_string(c.background)},
            {"speed", std::to_string(c.speed)},
            {"fit", c.fit ? "true" : "false"},
            {"loop", c.loop ? "true" : "false"}};
}

void readexportchoices(const std::map<std::string, std::string>& keys, exportchoices& c) {
    if (auto k = keys.find("folder"); k != keys.end() && (k->second.empty() || k->second[0] == '/'))
        c.folder = k->second;
    if (auto k = keys.find("kind"); k != keys.end())
        for (const char* e : exportextensions)
            if (k->second == e) c.kind = e;
    readchoice(keys, "size", exportsizechoices, c.size);
    readchoice(keys, "part", exportpartchoices, c.part);
    readchoice(keys, "background", exportbackgroundchoices, c.background);
    readchoice(keys, "speed", exportspeedchoices, c.speed);
    readflag(keys, "fit", c.fit);
    readflag(keys, "loop", c.loop);
}

exportsize exportpicture(const exportchoices& c, const exportline& l) {
    if (c.size >= 0 && c.size < exportsizechoices - 1) return exportsizes[c.size];
    exportsize s{l.canvaswidth, l.canvasheight};
    if (c.kind == ".mp4") {
        // Clearing the lowest bit rounds down to even: 1201 x 801 becomes 1200 x 800.
        s.width &= ~1;
        s.height &= ~1;
    }
    return s;
}

const char* exportrefusal(const exportchoices& c) {
    if (c.kind == ".mp4" && c.background == 1)
        return "MP4 视频没有透明的背景：请选白色背景，或存为 WebM、WebP、PNG 或 GIF。";
    return nullptr;
}

std::vector<std::string> exportarguments(const exportchoices& c, const exportline& l, bool replace,
                                         const std::string& output) {
    exportsize size = exportpicture(c, l);
    char numbers[96];
    snprintf(numbers, sizeof numbers, "%dx%d", int(size.width), int(size.height));
    std::vector<std::string> args = {"--progress-lines", std::string("--size=") + numbers,
                                     "--style=" + std::to_string(l.style)};
    // A loop takes the place of the part choice, so c.part has no effect while c.loop is set.
    if (c.loop)
        args.push_back("--loop=out-and-back");
    else
        args.push_back(std::string("--part=") + (c.part == 1 ? "out" : "whole"));
    // Fitted, the exporter chooses the boxes; else the parameter line's.
    if (!c.fit) {
        snprintf(numbers, sizeof numbers, "%.6g", l.stroke);
        args.push_back(std::string("--stroke-width=") + numbers);
        args.push_back("--char-width=" + std::to_string(l.charwidth));
        args.push_back("--char-height=" + std::to_string(l.charheight));
    }
    if (c.background == 1) args.push_back("--background=transparent");
    // Index 0 is normal speed and passes no option; index 2 passes --speed=4.
    if (c.speed > 0 && c.speed < exportspeedchoices)
        args.push_back(std::string("--speed=") + exportspeeds[c.speed]);
    if (replace) args.push_back("--replace");
    // The -- ends the options by the usual convention, so a text starting with a hyphen is not
    // taken for one.
    args.insert(args.end(), {"--", l.text, output});
    return args;
}
