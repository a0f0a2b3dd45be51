// Animated WebP through libwebp's animation encoder, lossless: the encoder
// finds the rectangle that changed in every frame and lengthens the frame
// before when nothing changed.
#pragma once

#include <memory>

#include "tools/export/animwriter.h"

// With alpha the pixels' top byte is kept as their alpha.
std::unique_ptr<animwriter> makewebpanim(const std::string& path, int32_t width, int32_t height,
                                         bool loop, bool alpha = false);
