// The command controller (amybitmapwin::onevent, app/controller.cpp): the
// replay of the stroke dump, and the dump's line readers for the tests.
#pragma once

#include <cstdint>
#include <string>

struct amybitmapwin;

// The character size of a first start: 20 editor rows in a window maximised
// on a 1920 x 1080 screen (a canvas of about 1034 rows, lines of 42 rows),
// 14 in the un-maximised 1200 x 800. Not a step of the 大小 cycle; the
// cycle goes on from it as from its smallest size, Ctrl+wheel comes back
// to it.
constexpr int32_t firstruncharsize = 34;
// The stroke width of the 粗细 cycle's first step (and of every 大小 step),
// as a fraction of the character size.
constexpr double firststrokefactor = 0.06;

// Draws the strokes of a dump file over the canvas, shifted 200 right and 500
// down, updating the screen as it goes. A missing file draws nothing; one
// that is not a regular file, or is larger than maxstrokedump, draws nothing
// and says so on the status line.
void replaystrokes(amybitmapwin& win, const std::string& path);

// --- for the tests -------------------------------------------------------

// One line of the stroke dump: "%d,%d" (a move) or "%lf,%lf" (a point), read
// as scanf reads them, numbers saturated to what the types hold.
bool parsemove(const char* line, int32_t& x, int32_t& y);
bool parsepoint(const char* line, double& x, double& y);
