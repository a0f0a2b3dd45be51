#include "canvas/mybitmap.h"

#include <sys/mman.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

mybitmap::mybitmap(int32_t w, int32_t h) {
    resize(w, h);
}

void pixelfree::operator()(uint32_t* p) const {
    if (store)
        store->release(p);
    else
        free(p);
}

pixelbuffer allocpixels(size_t n) {
    constexpr size_t hugepage = size_t(2) << 20;
    if (n == 0 || n > SIZE_MAX / 8) return nullptr;
    size_t bytes = n * sizeof(uint32_t);
    if (bytes < hugepage) return pixelbuffer(static_cast<uint32_t*>(malloc(bytes)));
    size_t rounded = (bytes + hugepage - 1) / hugepage * hugepage;
    void* p = aligned_alloc(hugepage, rounded);
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
    return pixelbuffer(static_cast<uint32_t*>(p));
}

void mybitmap::destroy() {
    pixels.reset();
    backup.reset();
    rows.reset();
    generation++;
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
    // Uninitialised: the backup's pages stay untouched, and cost no resident
    // memory, until the first savebackup.
    if (uint32_t* p = store ? store->allocate(w, h) : nullptr)
        pixels = pixelbuffer(p, pixelfree{store});
    else
        pixels = allocpixels(n);
    backup = allocpixels(n);
    if (!pixels || !backup) {
        destroy();
        width = height = 0;
        return;
    }
    rows.reset(new uint32_t*[h]);
    for (int32_t y = 0; y < h; y++) rows[y] = pixels.get() + size_t(y) * size_t(w);
    clearwhite();
}

void mybitmap::clearwhite() {
    if (empty()) return;
    generation++;
    memset(pixels.get(), 0xFF, size_t(width) * size_t(height) * 4);
}

void mybitmap::fill(uint32_t colour) {
    if (empty()) return;
    generation++;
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
    generation++;
    memcpy(pixels.get(), backup.get(), size_t(width) * size_t(height) * 4);
}

namespace {

// Branch-free blend() of red and blue in one word and green in another, so
// that the loop runs on vectors: each product fits 16 bits, and
// n / 255 == (n + 1 + (n >> 8)) >> 8 for 0 <= n <= 255 * 255.
inline __attribute__((always_inline)) void blendloop(uint32_t* p, int32_t n, uint32_t colour) {
    uint32_t a = colour >> 24, na = 255 - a;
    uint32_t crb = (colour & 0xFF00FF) * a, cg = ((colour >> 8) & 0xFF) * a;
    for (int32_t i = 0; i < n; i++) {
        uint32_t v = p[i];
        uint32_t rb = (v & 0xFF00FF) * na + crb;
        rb = ((rb + 0x10001 + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
        uint32_t g = ((v >> 8) & 0xFF) * na + cg;
        g = (g + 1 + (g >> 8)) >> 8;
        uint32_t mixed = (blendmarker << 24) | rb | (g << 8);
        p[i] = (v >> 24) == blendmarker ? v : mixed;
    }
}

// The loop compiled for AVX2 (eight pixels a step) and for the base
// instruction set. The choice is made once, by an ordinary function pointer:
// no ifunc resolver, which runs before the sanitizers' runtimes are ready.
__attribute__((target("avx2"))) void blendspanavx2(uint32_t* p, int32_t n, uint32_t colour) {
    blendloop(p, n, colour);
}

void blendspanbase(uint32_t* p, int32_t n, uint32_t colour) {
    blendloop(p, n, colour);
}

using blendspanfn = void (*)(uint32_t*, int32_t, uint32_t);

blendspanfn pickblendspan() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? blendspanavx2 : blendspanbase;
}

}  // namespace

void blendspan(uint32_t* p, int32_t n, uint32_t colour) {
    static const blendspanfn chosen = pickblendspan();
    chosen(p, n, colour);
}
