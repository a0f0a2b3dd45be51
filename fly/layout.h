// The flown line's placement and the stroke dump.
//
// Placement: one line of character boxes along the top edge of the canvas,
// the first at x = 0, each next where the previous ends. With W =
// flightcharwidth and H = flightcharheight (or W when that is 0), a byte of
// 0x80 or above starts a two-byte character (code: lead byte low, next byte
// high) in a box W wide; any other byte is a one-byte character in a box
// W / 2 wide. Every glyph is scaled into a W x H cell whose left edge is its
// box's left edge and whose top is row 0. A lead byte just before the
// terminating zero forms a code with that zero (no glyph has it) and ends
// the line with an empty box W wide.
//
// The stroke dump (by default "temp.txt" in the working directory; the
// program's files say where): for every record
// in record order, one line per path point in path order, the point in
// canvas coordinates (X first). A record's first line is "%d,%d" (X and Y
// truncated toward zero), every further one "%f,%f"; numbers are written
// with a decimal point whatever the locale. Nothing else: no records, an
// empty file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "font/screen.h"

struct currentfont;
struct flightstores;
struct settings;

struct mybitmap;

// Character box sizes the flight accepts, pixels (both ends included).
constexpr int32_t minflightbox = mincell;
constexpr int32_t maxflightbox = maxcell;
// The stroke dump's file name, relative to the working directory.
constexpr const char* strokedumpname = "temp.txt";
// The largest stroke dump "显示" reads, bytes (a dump of the longest line
// of the largest glyphs is well below).
constexpr size_t maxstrokedump = size_t(64) << 20;

// The box size of the settings: false when W or H lies outside
// minflightbox .. maxflightbox.
bool flightbox(const settings& set, int32_t& w, int32_t& h);

// Draws the text's glyphs by the placement: thin (drawcode) unless the
// canvas thickness is above 1 (drawcharstring), or in the brush style the
// characters as the brush style draws them (drawbrushchar). Draws nothing
// for a box size outside the accepted range or a null text.
void drawflighttext(const currentfont& font, mybitmap& canvas, const settings& set,
                    const char* text);

// Appends the text's stroke records by the placement (the space adds none),
// and in the brush style their pieces (flightbrush.h); nothing for a box
// size outside the accepted range. Returns false when it placed nothing for
// that reason.
bool layoutflightstrokes(const currentfont& font, flightstores& st, const settings& set,
                         const char* text);

// Writes the records [0, flightcount) to the stroke dump at path, replacing
// it through a temporary file and a rename (a link at path is replaced, its
// target untouched). False when the file cannot be written.
bool writestrokedump(const flightstores& st, const char* path);

// layoutflightstrokes, then the stroke dump at dump (none when empty)
// unless the box size was rejected (an earlier dump then stays as it was).
// A dump that cannot be written is left out; the records stand either way.
void layoutflight(const currentfont& font, flightstores& st, const settings& set, const char* text,
                  const std::string& dump);
