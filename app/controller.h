// The command controller's own pieces, for the canvas window and for tests.
#pragma once

#include <cstdint>
#include <string>

struct amybitmapwin;

// One line of the stroke dump: "%d,%d" (a move) or "%lf,%lf" (a point), read
// as scanf reads them, numbers saturated to what the types hold.
bool parsemove(const char* line, int32_t& x, int32_t& y);
bool parsepoint(const char* line, double& x, double& y);
// Draws the strokes of a dump file over the canvas, shifted 200 right and 500
// down, updating the screen as it goes. A missing file draws nothing; one
// that is not a regular file, or is larger than maxstrokedump, draws nothing
// and says so on the status line.
void replaystrokes(amybitmapwin& win, const std::string& path);

// The editor's part in the commands (nothing while there is no editor).
void redraweditor(amybitmapwin& win);
void relayouteditor(amybitmapwin& win);
// "飞字": flies the editor's cursor line with the parameters of the line
// below it (the default line without an editor).
void startflightfromeditor(amybitmapwin& win);
