// The flight as a film: runs a whole program on the headless platform,
// flies a line of text the way "飞字" does, and hands over the canvas at
// evenly spaced moments of program time. The frames are therefore exactly
// what the program shows at those moments.
//
// Times are milliseconds of program time after the press of "飞字":
//   0 .. 5000       the text as glyphs
//   5000 .. 10000   the outlines laid out (frame 0)
//   10000 .. 20000  the flight out (at least; 10 ms a frame)
//   20000 .. 30000  arrived
//   30000 .. 40000  the flight back
//   40000 .. 45000  home; at 45000 the picture from before comes back
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Limits of what the recorder takes.
constexpr int32_t minfilmside = 16;    // pixels
constexpr int32_t maxfilmside = 4096;  // pixels
constexpr int32_t minfilmfps = 1;      // frames a second
constexpr int32_t maxfilmfps = 60;     // frames a second (GIF: maxgiffps)
constexpr int32_t showms = 45000;      // the whole show
constexpr int32_t layoutms = 5000;     // the outlines appear
constexpr int32_t arrivalms = 20000;   // the flight out has arrived

struct filmoptions {
    std::string text;    // GBK, at most 79 bytes; empty flies the default line
    std::string params;  // the parameter line, as typed below the text
    int32_t style = 1;   // stroke style 0 .. 4
    int32_t width = 960, height = 540;
    int32_t fps = 25;
    bool outonly = false;  // from the layout to the arrival, not the whole show
};

// The film's moments: frame i shows program time start + i * 1000 / fps
// (whole milliseconds), for `count` frames.
struct filmtimes {
    int32_t start = 0;
    int32_t count = 0;
    int32_t fps = 25;
    int32_t at(int32_t i) const { return start + int32_t(int64_t(i) * 1000 / fps); }
    // How long frame i stays, up to the next frame (the last one a whole
    // period).
    int32_t duration(int32_t i) const;
};
filmtimes filmschedule(const filmoptions& o);

// Records the film: frame(pixels, index) for every frame in turn, pixels
// width x height words 0xXXRRGGBB (row 0 at the top), valid during the
// call. A frame callback that returns false stops the recording; returns
// false then, true when every frame was handed over.
bool recordflight(const filmoptions& o,
                  const std::function<bool(const uint32_t* pixels, int32_t index)>& frame);
