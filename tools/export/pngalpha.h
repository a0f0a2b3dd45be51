// PNG files of pictures with alpha.
#pragma once

#include <cstdint>
#include <string>

// Writes w x h pixels 0xAARRGGBB (row 0 at the top, straight alpha) as an
// 8-bit RGBA PNG. False when the file cannot be written.
bool writepngalpha(const std::string& path, const uint32_t* pixels, int32_t w, int32_t h);
