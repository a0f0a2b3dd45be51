// Animated GIF through giflib. Each frame holds only the rectangle that
// changed since the picture before, with a local colour table of the
// colours it needs (exact up to 255 colours, a 6 x 7 x 6 colour cube above
// that) and the unchanged pixels inside it transparent; frames are never
// disposed, so each one paints over the last. A frame equal to the picture
// before lengthens the frame before instead. Delays are centiseconds,
// rounded so that the film's total time stays right.
#pragma once

#include <memory>

#include "tools/export/animwriter.h"

// With alpha a pixel of alpha under one half is transparent (the colour
// table's transparent index) and the rest opaque; then each frame holds
// the rectangle around its opaque pixels and is cleared to transparent
// before the next one ("restore to background"), since a transparent
// pixel cannot take away what an earlier frame painted.
std::unique_ptr<animwriter> makegifanim(const std::string& path, int32_t width, int32_t height,
                                        bool loop, bool alpha = false);

// Frames a second at most: delays are whole centiseconds, and players
// take a delay under 2 as a slow default.
constexpr int32_t maxgiffps = 50;
