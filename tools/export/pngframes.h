// A numbered sequence of PNG pictures: the output NAME.png gives
// NAME-0000.png, NAME-0001.png, ... (more digits when there are more than
// 10000 frames; app/framesequence.h). Each picture is written under a
// temporary name and renamed when complete; discard() removes the pictures
// that this export created (ones it replaced keep their new content).
#pragma once

#include <memory>

#include "tools/export/animwriter.h"

// With alpha the pictures are RGBA, else RGB.
std::unique_ptr<animwriter> makepngframes(const std::string& path, int32_t width, int32_t height,
                                          bool alpha = false);
