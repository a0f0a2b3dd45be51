// The program's drawing settings. The command controller writes them (the
// buttons "字体", "大小", "粗细" and "飞字"); the editor, the smooth
// character drawing and the flight read them, the flight from its own
// thread, so each is an atomic value read and written whole. A new record
// holds the values the program starts with.
#pragma once

#include <atomic>
#include <cstdint>

// The stroke style of filled, antialiased brush shapes (font/brushdraw.h),
// the last of the styles.
constexpr int32_t brushstyle = 5;

// The pace of writing in stroke order (fly/writing.h), program
// milliseconds: the time a stroke takes and the pause before each
// character, with the bounds the settings file and the exporter accept.
constexpr int32_t defaultwritestrokems = 500;
constexpr int32_t defaultwritepausems = 1000;
constexpr int32_t minwritestrokems = 20, maxwritestrokems = 10000;
constexpr int32_t maxwritepausems = 20000;

struct settings {
    std::atomic<int32_t> fontnumber{1};                        // stroke style 0 .. brushstyle
    std::atomic<int32_t> charsize{300};                        // editor character size, pixels
    std::atomic<double> strokewidth{20.0};                     // editor stroke width, pixels
    std::atomic<int32_t> flightcharwidth{200};                 // flight character box width, pixels
    std::atomic<int32_t> flightcharheight{200};                // box height, 0 = the width
    std::atomic<double> flightstrokewidth{20.0};               // flight outline width, pixels
    std::atomic<int32_t> writestrokems{defaultwritestrokems};  // a written stroke, ms
    std::atomic<int32_t> writepausems{defaultwritepausems};    // before each character, ms
    // Characters without a glyph (font/glyphless.h) shown as boxes, and
    // counted on the status line when text comes in; off, they stay blank
    // cells (four-byte characters keep their box either way) and nothing
    // is said.
    std::atomic<bool> glyphlessboxes{false};
};
