// Reading back the PNG files the program writes, for the tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// Reads a PNG as pixels 0xAARRGGBB. False when it cannot be read.
inline bool readpngalpha(const std::string& path, std::vector<uint32_t>& pixels, int32_t& w,
                         int32_t& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    pixels.assign(size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    w = int32_t(image.width);
    h = int32_t(image.height);
    return true;
}

// Reads a PNG as pixels 0xFFRRGGBB. False when it cannot be read.
inline bool readpng(const std::string& path, std::vector<uint32_t>& pixels, int32_t& w,
                    int32_t& h) {
    if (!readpngalpha(path, pixels, w, h)) return false;
    for (uint32_t& p : pixels) p |= 0xFF000000;
    return true;
}
