// The command controller (amybitmapwin::onevent, app/controller.cpp): the
// replay of the stroke dump, and the dump's line readers for the tests.
#pragma once

#include <cstdint>
#include <string>

struct amybitmapwin;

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
