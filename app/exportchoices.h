// The export dialog's choices (app/gtkexport.h): offered again for the next
// export, kept in the settings' [export] group as keys and texts, and
// given to the exporter as its command line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How many entries each of the dialog's choices has.
constexpr int32_t exportsizechoices = 4;        // three sizes and the window's own
constexpr int32_t exportpartchoices = 2;        // the whole show, the flight out
constexpr int32_t exportbackgroundchoices = 2;  // white, transparent
constexpr int32_t exportspeedchoices = 3;       // 1x, 2x, 4x

struct exportchoices {
    std::string folder;  // empty: the user's Videos folder
    std::string kind = ".gif";
    int32_t size = 0, part = 0, background = 0, speed = 0;
    bool fit = true, loop = false;

    bool operator==(const exportchoices&) const = default;
};

// The file kinds the exporter writes, by extension, the first the default.
extern const char* const exportextensions[5];

// The picture sizes offered; the window's own size comes after them.
struct exportsize {
    int32_t width, height;
};
extern const exportsize exportsizes[exportsizechoices - 1];
// The speeds offered, as the exporter's --speed takes them.
extern const char* const exportspeeds[exportspeedchoices];

// What 飞字 would fly, as the export takes it.
struct exportline {
    std::string text;  // UTF-8
    double stroke = 20.0;
    int32_t charwidth = 200, charheight = 200;
    int32_t style = 1;
    int32_t canvaswidth = 0, canvasheight = 0;  // the window's canvas
};

// The picture size of choice c: an offered size or the window's (made
// even for MP4, which needs it).
exportsize exportpicture(const exportchoices& c, const exportline& l);
// Why the exporter cannot write choice c (a message for the user), or
// null: an MP4 has no alpha, so it takes no transparent background.
const char* exportrefusal(const exportchoices& c);
// The exporter's arguments after its name for c and l, writing output
// (whose extension is c.kind); replace writes over the pictures of a
// sequence that exist. Progress lines on standard output for the dialog.
std::vector<std::string> exportarguments(const exportchoices& c, const exportline& l, bool replace,
                                         const std::string& output);

// The choices as the settings' keys: folder, kind, size, part, background,
// speed, fit, loop.
std::map<std::string, std::string> exportchoicekeys(const exportchoices& c);
// The keys' values over c; a key missing or out of range (an unknown kind,
// a folder that is not absolute, a number past its choices) leaves its
// choice as it was.
void readexportchoices(const std::map<std::string, std::string>& keys, exportchoices& c);
