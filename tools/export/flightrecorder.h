// The flight as a film: runs a whole program on the headless platform,
// flies a line of text the way "飞字" does (or writes it in stroke order
// as "写字" does), and hands over the canvas at evenly spaced moments of
// program time. The frames are therefore exactly what the program shows at
// those moments.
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
#include <vector>

// Limits of what the recorder takes.
constexpr int32_t minfilmside = 16;    // pixels
constexpr int32_t maxfilmside = 4096;  // pixels
constexpr int32_t minfilmfps = 1;      // frames a second
constexpr int32_t maxfilmfps = 60;     // frames a second (GIF: maxgiffps)
constexpr int32_t showms = 45000;      // the whole show
constexpr int32_t layoutms = 5000;     // the outlines appear
constexpr int32_t arrivalms = 20000;   // the flight out has arrived
constexpr int32_t flyoutms = 10000;    // the flight out begins
constexpr int32_t flybackms = 30000;   // the flight back begins
constexpr int32_t homems = 40000;      // the flight back has come home
constexpr double minfilmspeed = 0.05, maxfilmspeed = 100.0;
// A loop's still phases at home and at the far place, unless --hold says.
constexpr int32_t loopholdms = 1000;

struct filmoptions {
    std::string text;    // GBK, at most 79 bytes; empty flies the default line
    std::string params;  // the parameter line, as typed below the text
    int32_t style = 1;   // stroke style 0 .. brushstyle (5)
    int32_t width = 960, height = 540;
    int32_t fps = 25;
    bool outonly = false;  // from the layout to the arrival, not the whole show
    // A clip: out and back between the layout and the far place, ending
    // where it begins (each still phase holdms, loopholdms unless given).
    bool outandback = false;
    int32_t holdms = -1;  // every still phase at most this long (-1: as it is)
    int32_t fromms = -1;  // program time from here (-1: the beginning)
    int32_t toms = -1;    // up to here, both ends included (-1: the end)
    double speed = 1.0;   // program seconds a second of film
    // Fitted (filmfit.h): the canvas is scale times the picture, shown
    // moved by margin canvas pixels.
    int32_t scale = 1, margin = 0;
    // Instead of the flight, the line written in stroke order as "写字"
    // writes it (fly/writing.h), at this pace; writems is how long that
    // takes, its hold included (writinglength). Its film runs from the
    // press to the end of the hold (holdms cuts the hold short).
    bool write = false;
    int32_t strokems = 500, pausems = 1000;
    int32_t writems = 0;
};

// The film's moments: the program's time is played in spans, one after
// the other (the still phases cut short by holdms or the loop, then cut to
// fromms .. toms); frame i shows the program time that lies i * 1000 *
// speed / fps milliseconds (whole ones) into them, for `count` frames.
struct filmtimes {
    int32_t start = 0;  // program time of frame 0
    int32_t count = 0;
    int32_t fps = 25;
    std::vector<int32_t> moments;  // program time of each frame
    int32_t at(int32_t i) const { return moments[size_t(i)]; }
    // How long frame i stays in the film, up to the next frame (the last
    // one a whole period).
    int32_t duration(int32_t i) const;
    // The film's length, milliseconds.
    int32_t length() const;
};
// Empty (count 0) when nothing of the show is left between fromms and toms.
filmtimes filmschedule(const filmoptions& o);

// Records the film: frame(pixels, index) for every frame in turn, pixels
// width x height words 0xXXRRGGBB (row 0 at the top), valid during the
// call. A frame callback that returns false stops the recording; returns
// false then, true when every frame was handed over.
bool recordflight(const filmoptions& o,
                  const std::function<bool(const uint32_t* pixels, int32_t index)>& frame);
