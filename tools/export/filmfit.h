// Fitting the line into the picture: the character box and stroke width
// the exporter chooses so that the whole line, at rest and at its far place
// 300 canvas pixels right and down, lies inside the picture with a margin.
// A small picture is drawn on a canvas a whole number of times larger and
// each frame scaled down by the mean of each square of canvas pixels (an
// area filter, so that edges stay antialiased); the canvas is shown moved
// right and down by the margin, with background where it has no pixels.
// The motion is the flight's own: only scale and placement change.
#pragma once

#include <cstdint>
#include <string>

// The canvas a fitted film is drawn on is at least this large where the
// picture allows (so that a 320x180 film shows what a 960x540 one does).
constexpr int32_t fitreferencewidth = 960, fitreferenceheight = 540;
// The margin around the line, a part of the canvas's shorter side.
constexpr double fitmarginpart = 0.04;
// The largest canvas side a fit draws on, pixels (when the picture is
// smaller).
constexpr int32_t maxfitcanvas = 4096;

struct filmfit {
    int32_t scale = 1;   // canvas pixels per picture pixel, each way
    int32_t margin = 0;  // canvas pixels the canvas is shown moved right and down
    std::string params;  // the parameter line "T,W,H" for the chosen boxes
};

// The smallest whole scale of a picture of width x height that gives the
// reference canvas, while the canvas stays within maxfitcanvas.
int32_t fitscale(int32_t width, int32_t height);

// The fit of the GBK text (empty: the default line) into a picture of
// width x height; false when even the smallest box leaves the line too
// wide or too high for it.
bool fitfilm(const std::string& text, int32_t width, int32_t height, filmfit& fit);

// The picture of width x height pixels of a canvas of (width x height) x
// scale, shown moved by margin canvas pixels, each picture pixel the mean
// of its scale x scale canvas pixels (white off the canvas), 0xFFRRGGBB.
void fitframe(const uint32_t* canvas, int32_t width, int32_t height, int32_t scale, int32_t margin,
              uint32_t* picture);
