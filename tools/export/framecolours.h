// The colours of an exported film. The canvas draws the flight in black
// ink on white (grey where an edge is partly covered); an export may give
// the background and the ink other colours, or make the background
// transparent, by taking each pixel's lightness as how much ink covers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/export/animwriter.h"

struct filmcolours {
    uint32_t background = 0xFFFFFF;  // 0xRRGGBB
    uint32_t ink = 0x000000;
    bool transparent = false;  // the background lets through what lies below
    // As the canvas draws them: nothing to change.
    bool plain() const { return !transparent && background == 0xFFFFFF && ink == 0; }
};

// Reads a colour: #RRGGBB or a name (black, white, grey, red, green, blue,
// yellow, cyan, magenta, orange, ...; any case). False when it is neither.
bool readcolour(const std::string& s, uint32_t& rgb);

// The frame transform: canvas pixels to pixels of the film's colours,
// 0xAARRGGBB. Against a transparent background the colour is the ink's
// (even where clear) and the alpha the ink's cover (0 where the canvas
// is background); else
// the ink blended over the background, opaque.
class recolouring {
  public:
    explicit recolouring(const filmcolours& c);
    void apply(const uint32_t* in, uint32_t* out, size_t n) const;

  private:
    uint32_t bylightness[256];  // the pixel for each lightness of the canvas
};

// A writer that hands inner each frame of width x height pixels in the
// film's colours.
std::unique_ptr<animwriter> recolouredwriter(std::unique_ptr<animwriter> inner,
                                             const filmcolours& c, int32_t width, int32_t height);
