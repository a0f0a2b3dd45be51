// The flight: a worker thread that shows a line of text, breaks it into its
// stroke records (layout.h, flightstroke.h) and animates them for 2 x 1000
// frames: every stroke leaves its place, wanders, turns and tilts, and all
// of them meet again 300 pixels right of and below where they began; after a
// pause they fly back the same way, and the picture from before the flight
// returns.
//
// Glossary:
//   frame t     0 .. 999: the index into every record's tracks. Frame 0 shows
//               each stroke upright at its layout place, frame 999 upright
//               at its place moved by (300, 300).
//   walk        a track of the stroke's centre: a rest of 0 .. 10 frames,
//               then 2 pixels a frame with a heading that wanders by up to
//               10 degrees a frame, the depth growing by 0 .. 0.1 a frame.
//   generator   the flight's own random numbers: state 1 at the start of a
//               flight, state = state * 214013 + 2531011 (mod 2^32), each
//               draw (state >> 16) & 0x7FFF, 0 .. 32767. A flight of the same
//               text and settings therefore moves the same way every time.
//
// Phases of a flight (program time, through the platform's sleep):
//   text shown   the text as glyphs on white             5 s
//   laid out     the outlines at their places (frame 0)  5 s
//   flying out   frames 0 .. 999                         1000 x (draw + 10 ms)
//   arrived      frame 999                               10 s
//   flying back  frames 999 .. 0                         1000 x (draw + 10 ms)
//   home         frame 0                                 5 s
// then the picture from before the flight is put back and the views draw
// over it what they took in meanwhile (program::pictureback); it reaches the
// screen with the next paint. A stop (flightstate::flightstop, Escape)
// is seen between frames and within a frame's pause of every phase: the
// flight ends at once as it ends after its last phase. The canvas lock is held while the flight
// touches the canvas's buffers and let go around every refresh and every sleep, so the window's
// thread keeps drawing and a resize waits only for one frame.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "fly/flightstroke.h"

struct mybitmap;
struct program;

// Flight constants.
constexpr int32_t flighttextsize = 80;       // bytes of flighttext and flightparams, zero included
constexpr int textpausems = 5000;            // the text shown as glyphs
constexpr int laidoutpausems = 5000;         // the outlines at home before the flight out
constexpr int framepausems = 10;             // after every frame of the two flights
constexpr int arrivedpausems = 10000;        // frame 999 at the far place
constexpr int homepausems = 5000;            // frame 0 at home after the flight back
constexpr double flightshiftpixels = 300.0;  // the far place: this far right and down
constexpr int32_t restframes = 10;           // longest rest at the start of a walk
constexpr int32_t turnstartframe = 100;      // the angles turn from this frame on
// The parameter line's defaults.
constexpr double defaultstrokewidth = 20.0;
constexpr int32_t defaultcharsize = 200;
// The line an empty text flies, "北国风光千里冰封万里雪飘" in GBK.
extern const char defaultflighttext[25];

// The flight's part of the program: what a new program starts with is no
// flight busy, empty text and parameter line, and empty stores.
struct flightstate {
    // Set while a flight runs; tested and set in one step by the flight thread.
    std::atomic<bool> flightbusy{false};
    // Set to end the running flight early; cleared as a flight starts.
    std::atomic<bool> flightstop{false};
    // The text the last "飞字" flew (GBK, zero-terminated, at most 79 bytes)
    // and the parameter line read after it.
    char flighttext[flighttextsize] = {};
    char flightparams[flighttextsize] = {};
    // The records of the flight; the flight thread's alone while it runs.
    flightstores stores;
    // Where the flight writes its stroke dump and "显示" reads it (the
    // program's files); empty: no dump.
    std::string strokedump;
};

// The flight's private random numbers.
struct flightrandom {
    uint32_t state = 1;
    // The next draw, 0 .. 32767.
    int32_t next() {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    }
};

// First walk and first set of angles of a record; frame = 0. Draws, in
// order: rest, heading, depth, then for each later step turn and depth
// step, then the rates of spin, yaw and pitch. These three do nothing to a
// record without tracks.
void starttrack(flightstroke& record, flightrandom& random);
// Blends in a second walk from the centre moved by (dx, dy), run backwards:
// frame 0 keeps the first walk's start, frame 999 is the second walk's start.
void jointrack(flightstroke& record, flightrandom& random, double dx, double dy);
// Blends in a second set of angles the same way: all angles are 0 in frames
// 0 and 999.
void joinangles(flightstroke& record, flightrandom& random);

// The record's rotation and position in frame t (within 0 .. 999, the
// record with tracks), its sines and cosines taken once: qx and qy are
// flightpoint's transform of a path point.
struct frameview {
    double cs, ss, cy, sy, cp, sp, x, y, z;
    frameview(const flightstroke& r, int32_t t)
        : cs(std::cos(r.spin[t])),
          ss(std::sin(r.spin[t])),
          cy(std::cos(r.yaw[t])),
          sy(std::sin(r.yaw[t])),
          cp(std::cos(r.pitch[t])),
          sp(std::sin(r.pitch[t])),
          x(r.trackx[t]),
          y(r.tracky[t]),
          z(r.trackz[t]) {}
    double qx(double px, double py) const { return (px * cs - py * ss) * cy + z * sy + x; }
    double qy(double px, double py) const { return (px * ss + py * cs) * cp - z * sp + y; }
};

// A path point (px, py) of the record in frame t on the canvas:
//   qx = (px cos spin - py sin spin) cos yaw + z sin yaw + x
//   qy = (px sin spin + py cos spin) cos pitch - z sin pitch + y
// with x, y, z, spin, yaw, pitch the record's tracks in frame t (clamped to
// 0 .. 999); a record without tracks gives (px, py).
void flightpoint(const flightstroke& record, int32_t t, double px, double py, double& qx,
                 double& qy);
// Draws the record's path in frame `frame` as one open polyline of
// drawthickline segments (each end at toint(q + 0.5)) with the canvas's
// thickness and pen colour, then moves `frame` on by one (drawforward) or
// back by one (drawbackward). A frame outside 0 .. 999, or a record without
// tracks, draws nothing and keeps `frame`.
void drawforward(mybitmap& canvas, flightstroke& record);
void drawbackward(mybitmap& canvas, flightstroke& record);
// One frame of the stores' records in order, each moved on by step (1 as
// drawforward, -1 as drawbackward): the paths, or where the records fly as
// pieces (flightbrush.h) every record's piece in its frame, transformed
// as flightpoint moves its path's points, the pieces of one character
// filled at once with the canvas's pen colour. A piece lying wholly off the
// canvas is passed over.
void drawrecords(mybitmap& canvas, flightstores& st, int32_t step);

// The body of a flight thread over the program's canvas window (its canvas,
// lock, refresh and sleep) with the program's settings. text is GBK,
// zero-terminated, of which at most 79 bytes are used; null or empty flies
// "北国风光千里冰封万里雪飘". Returns at once (0) while another flight runs;
// otherwise runs every phase and returns 0. A platform that is shutting down
// (its sleep returns false) or a stop cuts the phases short; the picture is
// put back all the same.
int flightthread(program& window, flightstate& flight, const char* text);

// The "飞字" command: takes the line of text[0, length) that holds the
// cursor (byte position; clamped to the text) as the flight's text, at most
// 79 bytes of it, reads the stroke width, box width and box height from the
// text after it in the form "%lf,%d,%d" (defaults 20.0, 200, 200; a height
// left out equals the width), stores them in the window's flightstrokewidth,
// flightcharwidth and flightcharheight, and starts a flight thread with its
// own copy of the text. A null text counts as empty. Numbers read with a
// decimal point whatever the locale; whole numbers beyond the int32 range
// are clamped to it.
void startflight(program& window, flightstate& flight, const char* text, int32_t length,
                 int32_t cursor);

// The two pieces of text "飞字" takes: the line of text[0, length) that
// holds the cursor (at most 79 bytes, zero-terminated) and the text after it
// that holds the parameters (at most 79 bytes).
void cursorflightline(const char* text, int32_t length, int32_t cursor,
                      char (&line)[flighttextsize], char (&params)[flighttextsize]);
// The stroke width, box width and box height a parameter line gives, with
// the defaults for what it leaves out (a height left out equals the width
// when the width is given).
void flightsettings(const char* params, double& strokewidth, int32_t& width, int32_t& height);

// Reads a parameter line as "%lf,%d,%d" would: returns how many of the
// three values it read (0 .. 3), leading white space skipped before each
// number, the commas taken as they stand.
int32_t readflightparams(const char* line, double& strokewidth, int32_t& width, int32_t& height);
