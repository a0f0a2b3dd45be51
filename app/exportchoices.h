// The export dialog's choices (app/gtkexport.h): offered again for the next
// export, and kept in the settings' [export] group as keys and texts.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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

// The choices as the settings' keys: folder, kind, size, part, background,
// speed, fit, loop.
std::map<std::string, std::string> exportchoicekeys(const exportchoices& c);
// The keys' values over c; a key missing or out of range (an unknown kind,
// a folder that is not absolute, a number past its choices) leaves its
// choice as it was.
void readexportchoices(const std::map<std::string, std::string>& keys, exportchoices& c);
