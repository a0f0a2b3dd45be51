/*
 * Finds the largest square character box whose line still fits the picture, then turns each drawn
 * canvas into a picture. fitfilm takes its scale from fitscale, derives the margin, and tries box
 * sizes downwards until one passes. The scale and margin it stores have to reach fitframe
 * unchanged, since the fit is computed for a canvas shown moved by exactly that margin. Nothing is
 * kept between calls.
 */
#include "tools/export/filmfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fly/flight.h"
#include "fly/layout.h"

namespace {

constexpr uint32_t white = 0xFFFFFF;

// The line's width for boxes w wide: a two-byte character takes w, any
// other byte w / 2 (the placement of the flown line).
int64_t linewidth(const std::string& text, int32_t w) {
    int64_t x = 0;
    for (size_t i = 0; i < text.size(); i++) {
        // The second byte is skipped because in GBK it can be below 0x80 and would be counted as a
        // half-width character. With w 31, one two-byte character and one letter give 31 + 15 =
        // 46.
        if (uint8_t(text[i]) >= 0x80) {
            x += w;
            i++;
        } else {
            x += w / 2;
        }
    }
    return x;
}

}  // namespace

int32_t fitscale(int32_t width, int32_t height) {
    // Both divisions round up, so width and height must be positive. 320x180 gives 3 from each
    // side; 16x4096 asks for 60, which the loop takes back down to 1.
    int32_t scale = std::max(
        {1, (fitreferencewidth + width - 1) / width, (fitreferenceheight + height - 1) / height});
    while (scale > 1 && int64_t(std::max(width, height)) * scale > maxfitcanvas) scale--;
    return scale;
}

bool fitfilm(const std::string& gbk, int32_t width, int32_t height, filmfit& fit) {
    const std::string text = gbk.empty() ? std::string(defaultflighttext) : gbk;
    const int32_t scale = fitscale(width, height);
    const int64_t cw = int64_t(width) * scale, ch = int64_t(height) * scale;
    // For a 960x540 canvas this is 21.6, rounded to 22.
    const int32_t margin =
        std::max(scale, int32_t(std::lround(fitmarginpart * double(std::min(cw, ch)))));
    const double shift = flightshiftpixels;
    // The largest square box whose line, widened by half the outline on
    // each side, fits between the margins at rest and at the far place.
    for (int32_t side = maxflightbox; side >= minflightbox; side--) {
        double stroke = defaultstrokewidth * side / defaultcharsize;
        double pad = stroke / 2 + 1;
        if (double(linewidth(text, side)) + shift + pad + margin > double(cw - margin) - pad)
            continue;
        // With margin 22 and a shift of 300 on a canvas 540 high, side plus twice pad may be at
        // most 196.
        if (double(side) + shift + pad + margin > double(ch - margin) - pad) continue;
        // The outline reaches pad to the left of and above the line, so it has to fit in the
        // margin there; smaller boxes have thinner strokes and may still pass.
        if (pad > margin) continue;
        char line[64];
        snprintf(line, sizeof line, "%.6g,%d,%d", stroke, int(side), int(side));
        fit.scale = scale;
        fit.margin = margin;
        fit.params = line;
        return true;
    }
    // fit is left untouched here.
    return false;
}

void fitframe(const uint32_t* canvas, int32_t width, int32_t height, int32_t scale, int32_t margin,
              uint32_t* picture) {
    const int64_t cw = int64_t(width) * scale, ch = int64_t(height) * scale;
    const uint32_t n = uint32_t(scale) * uint32_t(scale);
    if (scale == 1) {
        // Only moved: rows of the canvas, white before them and above.
        for (int32_t py = 0; py < height; py++) {
            uint32_t* out = picture + size_t(py) * size_t(width);
            int64_t cy = py - margin;
            if (cy < 0) {
                std::fill(out, out + width, 0xFF000000u | white);
                continue;
            }
            // Keeps the fill inside the row when the margin is wider than the picture.
            int32_t m = std::min(margin, width);
            std::fill(out, out + m, 0xFF000000u | white);
            const uint32_t* row = canvas + cy * cw;
            for (int32_t px = m; px < width; px++) out[px] = 0xFF000000u | row[px - margin];
        }
        return;
    }
    const size_t w = size_t(width);
    std::vector<uint32_t> r(w), g(w), b(w);
    for (int32_t py = 0; py < height; py++) {
        std::fill(r.begin(), r.end(), 0);
        std::fill(g.begin(), g.end(), 0);
        std::fill(b.begin(), b.end(), 0);
        for (int32_t j = 0; j < scale; j++) {
            int64_t cy = int64_t(py) * scale + j - margin;
            const uint32_t* row = cy >= 0 && cy < ch ? canvas + cy * cw : nullptr;
            for (int32_t px = 0; px < width; px++)
                for (int32_t i = 0; i < scale; i++) {
                    int64_t cx = int64_t(px) * scale + i - margin;
                    uint32_t c = row && cx >= 0 && cx < cw ? row[cx] : white;
                    r[size_t(px)] += c >> 16 & 0xFF;
                    g[size_t(px)] += c >> 8 & 0xFF;
                    b[size_t(px)] += c & 0xFF;
                }
        }
        uint32_t* out = picture + size_t(py) * size_t(width);
        // Adding n / 2 rounds to nearest: at scale 3, one black pixel among eight white gives
        // (2040 + 4) / 9 = 227.
        for (int32_t px = 0; px < width; px++)
            out[px] = 0xFF000000u | (r[size_t(px)] + n / 2) / n << 16 |
                      (g[size_t(px)] + n / 2) / n << 8 | (b[size_t(px)] + n / 2) / n;
    }
}
