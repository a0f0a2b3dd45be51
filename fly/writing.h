// Writing in stroke order ("写字"): a line of text written stroke by stroke
// over the canvas, each hanzi's strokes in the order of the stroke data and
// each stroke revealed along its median from where the brush enters to
// where it leaves, at a pace a learner can follow.
//
// What is written: a character with a brush glyph (font/brush.h, whose
// strokes and medians come in writing order) is written stroke by stroke:
// in the brush style its brush strokes along their medians, in a stroke
// style the strokes of its stroke glyph along their own centre lines.
// Every other character is there from the first frame: drawn as the style
// draws it where the font has it, as the box of a character without a
// glyph where it does not; a space is nothing.
//
// Reveal: the stroke's picture in the style (the filled brush outline, or
// the stroke drawn as the style draws it alone), clipped to a round pen
// swept along the revealed part of its median: coverage
// clamp(r - d + 1/2, 0, 1), d the distance of the pixel's centre from the
// revealed part and r the furthest the stroke's own pixels lie from the
// whole median (plus 1/2), so that the whole median reveals the whole
// stroke. The revealed part only grows, so every pixel's ink only grows; a
// finished character is the union of its strokes, which is the character
// as the style draws it.
//
// Placement: the line below the text may give the box sizes as "飞字"'s
// parameter line does ("T,W,H"): then the boxes lie as the flight's start
// lays them out (fly/layout.h, from the top left corner) and T is the
// stroke width. Otherwise the line is written as large as the canvas
// allows: boxes writeheightshare of the canvas high at most, the line at
// most writewidthshare of its width, centred; the stroke width is T when
// the line gives it, else the editor's, in proportion to its character
// size. A two-byte character's box is W wide, any other W / 2; every glyph
// is drawn in a W x H cell at its box's left edge.
//
// Time (program milliseconds from the start; P the pause before each
// character, S the stroke time, G = S x writegapshare the gap after each
// stroke but the last of a character): each written character in turn
// waits P, then its strokes take S each with G between them. After the
// last stroke the line stays writeholdms, then the picture from before
// comes back, as after a flight. A frame is drawn every writeframems while
// something moves; a stop (Escape) is seen within a pause step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/settings.h"

struct currentfont;
struct flightstate;
struct mybitmap;
struct program;
struct surface;

constexpr int32_t writeframems = 20;      // program time between frames
constexpr int32_t writeholdms = 3000;     // the written line before the picture comes back
constexpr double writegapshare = 0.25;    // gap after a stroke, a share of the stroke time
constexpr double writeheightshare = 0.7;  // largest box height, a share of the canvas height
constexpr double writewidthshare = 0.92;  // largest line width, a share of the canvas width

// The pace of a writing, program milliseconds.
struct writepace {
    int32_t strokems = defaultwritestrokems;
    int32_t pausems = defaultwritepausems;
    // The gap after a stroke.
    int32_t gapms() const;
};

// How a character of the line is drawn.
enum class writeway {
    strokes,  // stroke by stroke
    atonce,   // from the first frame, as the style draws it
    box,      // from the first frame, as the box of a character without a glyph
    none,     // a space
};

// One character of the written line.
struct writtenchar {
    char bytes[5] = {};  // the character, zero-terminated
    uint16_t code = 0;
    int64_t x = 0, y = 0;  // its cell's origin on the canvas
    writeway way = writeway::none;
    int32_t strokes = 0;  // strokes written (way strokes)
    int64_t start = 0;    // program time its first stroke begins
    int64_t end = 0;      // and its last one ends
};

// A line laid out for writing.
struct writinglayout {
    int32_t style = 1;  // the stroke style, 0 .. brushstyle
    int32_t width = 0;  // the cell, pixels (0: nothing is drawn)
    int32_t height = 0;
    double strokewidth = 20.0;  // the pen of styles 1 .. 4
    writepace pace;
    std::vector<writtenchar> chars;
    int64_t written = 0;  // program time the last stroke ends
    // The whole writing with the hold after it.
    int64_t length() const { return written + writeholdms; }
};

// Lays out text (GBK, zero-terminated; null counts as empty) with the
// parameter line params (null: none) for a canvas of canvaswidth x
// canvasheight, in the style, pace, stroke width and character size of
// set, with font (the stroke glyphs; brush glyphs are the built-in
// font's).
writinglayout laywriting(const currentfont& font, const settings& set, const char* text,
                         const char* params, int32_t canvaswidth, int32_t canvasheight);

// The program time a writing of text takes, its hold included: what
// laywriting's length() gives, whatever the canvas.
int64_t writinglength(const currentfont& font, const settings& set, const char* text);

// Draws the frames of a laid out line: frame(t) draws what the writing
// shows at program time t over what the canvas holds (a writing clears it
// to white first), with the pen colour and thickness the canvas has (the
// writing sets them black and 0). Keeps the pictures of the character
// being written and of those written, so that later frames cost only the
// stroke that moves; frames may be asked in any order.
class strokewriter {
  public:
    strokewriter(const currentfont& font, const writinglayout& layout);
    ~strokewriter();
    strokewriter(const strokewriter&) = delete;
    strokewriter& operator=(const strokewriter&) = delete;

    // The frame at t on the canvas, through the surface's caches, in its
    // font, with the layout's style and stroke width; the rows written are
    // noted in the surface when it is the canvas's.
    void frame(mybitmap& canvas, surface& through, int64_t t);
    // What frame(t) shows: the character being written or waited for (the
    // ones before it are written; chars.size() when all are), its strokes
    // finished and how far the next one is revealed (0 .. 1). Equal
    // moments draw equal frames.
    struct moment {
        size_t current = 0;
        int32_t stroke = 0;
        double reveal = 0;
        bool operator==(const moment&) const = default;
    };
    moment at(int64_t t) const;

  private:
    struct charpictures;
    const currentfont& font;
    writinglayout layout;
    std::unique_ptr<settings> drawn;                      // the layout's style and width
    std::vector<std::unique_ptr<charpictures>> pictures;  // by character, made when first needed
    charpictures& picturesof(size_t i);
};

// The body of a writing thread over the program's canvas window, sharing
// the flight's busy and stop flags (a writing and a flight never run at
// once, and Escape ends either): returns at once while either runs;
// otherwise takes the canvas, writes text with the parameter line params
// by the program's settings, holds, and puts the picture back.
int writingthread(program& window, flightstate& flight, const std::string& text,
                  const std::string& params);

// The "写字" command: the line of text[0, length) that holds the cursor and
// the text after it, as "飞字" takes them (fly/flight.h), written in a
// thread of its own.
void startwriting(program& window, flightstate& flight, const char* text, int32_t length,
                  int32_t cursor);
