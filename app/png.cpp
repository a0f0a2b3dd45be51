/*
 * Encodes a canvas picture as a PNG through libpng. Each row is converted into one small buffer
 * and written before the next, so the picture is not copied whole.
 */
#include "app/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

bool writepng(const std::string& path, const uint32_t* pixels, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "wb"), fclose);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero; the structs
    // are released and f closes the file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(w) * 3);
    for (int32_t y = 0; y < h; y++) {
        const uint32_t* p = pixels + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; x++) {
            // The cast keeps the low eight bits: 0x00FF8040 gives the bytes 255, 128, 64.
            row[size_t(x) * 3] = png_byte(p[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
