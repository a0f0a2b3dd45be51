// PNG files of canvas pictures.
#pragma once

#include <cstdint>
#include <string>

// Writes w x h pixels 0xXXRRGGBB (row 0 at the top, top byte ignored) as an
// 8-bit RGB PNG. False when the file cannot be written.
bool writepng(const std::string& path, const uint32_t* pixels, int32_t w, int32_t h);
