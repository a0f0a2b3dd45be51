#include "canvas/mybitmap.h"

#include <cstring>

void (*canvasconstructhook)() = nullptr;

mybitmap::mybitmap(int32_t w, int32_t h) {
    resize(w, h);
    if (!empty() && canvasconstructhook) canvasconstructhook();
}

void mybitmap::destroy() {
    pixels.reset();
    backup.reset();
    rows.reset();
}

void mybitmap::resize(int32_t w, int32_t h) {
    destroy();
    if (w <= 0 || h <= 0 || w > maxcanvasside || h > maxcanvasside) {
        width = height = 0;
        return;
    }
    width = w;
    height = h;
    thickness = 1;
    pencolour = colourblack;
    size_t n = size_t(w) * size_t(h);
    // new[] without () leaves the pages untouched until written, so the
    // backup costs no resident memory until the first savebackup.
    pixels.reset(new uint32_t[n]);
    backup.reset(new uint32_t[n]);
    rows.reset(new uint32_t*[h]);
    for (int32_t y = 0; y < h; y++) rows[y] = pixels.get() + size_t(y) * size_t(w);
    clearwhite();
}

void mybitmap::clearwhite() {
    if (empty()) return;
    memset(pixels.get(), 0xFF, size_t(width) * size_t(height) * 4);
}

void mybitmap::fill(uint32_t colour) {
    if (empty()) return;
    // new channel = truncate(old * (1 - f) + colour * f) in double precision,
    // tabulated per channel since it depends on the old value alone.
    uint32_t* p = pixels.get();
    size_t n = size_t(width) * size_t(height);
    if ((colour >> 24) == 255) {
        // Opaque: every non-zero pixel becomes the colour, marked.
        uint32_t v = (blendmarker << 24) | (colour & 0xFFFFFF);
        for (size_t i = 0; i < n; i++) p[i] = p[i] ? v : 0;
        return;
    }
    double f = (colour >> 24) / 255.0;
    uint8_t table[3][256];
    for (int c = 0; c < 3; c++) {
        double cc = (colour >> (8 * c)) & 0xFF;
        for (int v = 0; v < 256; v++) table[c][v] = uint8_t(v * (1 - f) + cc * f);
    }
    for (size_t i = 0; i < n; i++) {
        uint32_t v = p[i];
        if (v == 0) continue;
        p[i] = (blendmarker << 24) | uint32_t(table[2][(v >> 16) & 0xFF]) << 16 |
               uint32_t(table[1][(v >> 8) & 0xFF]) << 8 | table[0][v & 0xFF];
    }
}

void mybitmap::savebackup() {
    if (empty()) return;
    memcpy(backup.get(), pixels.get(), size_t(width) * size_t(height) * 4);
}

void mybitmap::restorebackup() {
    if (empty()) return;
    memcpy(pixels.get(), backup.get(), size_t(width) * size_t(height) * 4);
}
