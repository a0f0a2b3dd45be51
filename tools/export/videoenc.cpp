/*
 * Turns RGB words into planar 4:2:0 YCbCr in integer arithmetic, into planes that resize() has to
 * size beforehand. lastpicture keeps a copy of the previous pixels, and rgbtoyuv() compares
 * against it two rows at a time, so unchanged pairs cost no conversion. This works only while the
 * same output picture is passed each time, because skipped rows keep their old planes.
 * alphatoyuv() converts the whole picture on every call.
 */
#include "tools/export/videoenc.h"

#include <algorithm>
#include <cstring>

namespace {

// BT.709 in limited range, 8 fractional bits: Y 16..235, Cb and Cr 16..240.
constexpr int32_t yr = 47, yg = 157, yb = 16;
// The weights of each chroma plane sum to 0, so a grey pixel gives exactly 128: (0 + 512) >> 10 is
// 0.
constexpr int32_t ur = -26, ug = -87, ub = 113;
constexpr int32_t vr = 112, vg = -102, vb = -10;
constexpr int32_t lumaoffset = 16, chromaoffset = 128;
constexpr uint8_t neutralchroma = 128;

inline uint8_t luma(uint32_t p) {
    int32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    // The weights add up to 220 and the 128 rounds: white gives (56100 + 128) >> 8 = 219, so 235;
    // black gives 16.
    return uint8_t(lumaoffset + ((yr * r + yg * g + yb * b + 128) >> 8));
}

}  // namespace

void yuvpicture::resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    y.resize(size_t(w) * size_t(h));
    u.resize(size_t(chromawidth()) * size_t(chromaheight()));
    v.resize(u.size());
}

void rgbtoyuv(const uint32_t* pixels, yuvpicture& out, uint32_t* before) {
    const int32_t w = out.width, h = out.height, cw = out.chromawidth();
    for (int32_t cy = 0; cy < out.chromaheight(); cy++) {
        // An odd height leaves the last row without a partner, so it stands in for both: with h =
        // 5, cy = 2 gives y0 = y1 = 4.
        int32_t y0 = 2 * cy, y1 = y0 + 1 < h ? y0 + 1 : y0;
        const uint32_t* r0 = pixels + size_t(y0) * size_t(w);
        const uint32_t* r1 = pixels + size_t(y1) * size_t(w);
        // Rows as they were: their planes are too.
        if (before) {
            uint32_t* b0 = before + size_t(y0) * size_t(w);
            uint32_t* b1 = before + size_t(y1) * size_t(w);
            if (memcmp(r0, b0, size_t(w) * 4) == 0 && memcmp(r1, b1, size_t(w) * 4) == 0) continue;
            memcpy(b0, r0, size_t(w) * 4);
            memcpy(b1, r1, size_t(w) * 4);
        }
        uint8_t* l0 = out.y.data() + size_t(y0) * size_t(w);
        uint8_t* l1 = out.y.data() + size_t(y1) * size_t(w);
        for (int32_t x = 0; x < w; x++) {
            l0[x] = luma(r0[x]);
            l1[x] = luma(r1[x]);
        }
        uint8_t* u = out.u.data() + size_t(cy) * size_t(cw);
        uint8_t* v = out.v.data() + size_t(cy) * size_t(cw);
        for (int32_t cx = 0; cx < cw; cx++) {
            int32_t x0 = 2 * cx, x1 = x0 + 1 < w ? x0 + 1 : x0;
            uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            // Sums of four: the fraction has 10 bits.
            int32_t r =
                int32_t((a >> 16 & 0xFF) + (b >> 16 & 0xFF) + (c >> 16 & 0xFF) + (d >> 16 & 0xFF));
            int32_t g =
                int32_t((a >> 8 & 0xFF) + (b >> 8 & 0xFF) + (c >> 8 & 0xFF) + (d >> 8 & 0xFF));
            int32_t bl = int32_t((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF));
            u[cx] = uint8_t(chromaoffset + ((ur * r + ug * g + ub * bl + 512) >> 10));
            v[cx] = uint8_t(chromaoffset + ((vr * r + vg * g + vb * bl + 512) >> 10));
        }
    }
}

void lastpicture::convert(const uint32_t* p, yuvpicture& out) {
    if (pixels.empty()) {
        rgbtoyuv(p, out);
        pixels.assign(p, p + size_t(out.width) * size_t(out.height));
    } else {
        rgbtoyuv(p, out, pixels.data());
    }
}

void alphatoyuv(const uint32_t* pixels, yuvpicture& out) {
    size_t n = size_t(out.width) * size_t(out.height);
    // The alpha stream's luma is the alpha itself, 0 .. 255 (decoders
    // take it as it is, not as limited-range video).
    for (size_t i = 0; i < n; i++) out.y[i] = uint8_t(pixels[i] >> 24);
    std::fill(out.u.begin(), out.u.end(), neutralchroma);
    std::fill(out.v.begin(), out.v.end(), neutralchroma);
}
