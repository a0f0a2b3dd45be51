// A rectangle of the canvas with drawing operations relative to its
// top-left corner: a point (x, y) lands on canvas pixel (left + x, top + y).
// Drawing goes to the program's canvas (`programcanvas`) with its pen colour
// and thickness, and is clipped to the canvas only, not to the rectangle.
#pragma once

#include <cstdint>

struct viewport {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // inclusive
    int32_t bottom = 0;  // inclusive
    bool redhorizontals = false;

    viewport() = default;
    // Stored normalised: left <= right, top <= bottom.
    viewport(int32_t l, int32_t t, int32_t r, int32_t b);

    void portline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void portdot(int32_t x, int32_t y);
    void portthickline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Text is GBK; width and height are the character cell in pixels, a
    // height of 0 meaning the width (portsmoothchar takes it as it is).
    void portchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height);
    void portsmoothchar(int32_t x, int32_t y, const char* text, int32_t width, int32_t height);
    void portstring(int32_t x, int32_t y, const char* text, int32_t width, int32_t height);
    // White face, yellow frame; leaves the pen black.
    void clear();
};
