// WebM files (Matroska's subset for the web) of one VP9 video track: the
// frames at a constant rate in clusters that start at the key frames, the
// seek index (Cues) before them. With alpha, each frame carries the alpha
// stream's frame as its block addition 1 (AlphaMode 1), as browsers and
// libavformat read transparent VP9.
#pragma once

#include <cstdio>
#include <vector>

#include "tools/export/videoenc.h"

// Writes the whole file to out. False when out takes not all of it.
bool writewebm(FILE* out, const videoformat& f, const std::vector<encodedframe>& frames);

// The time of frame i, in the file's milliseconds.
int64_t webmframems(int64_t i, int32_t fps);
