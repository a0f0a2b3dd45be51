#include "tools/export/pngalpha.h"

#include <png.h>

bool writepngalpha(const std::string& path, const uint32_t* pixels, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    // The words' bytes in memory, lowest first: blue, green, red, alpha.
    image.format = PNG_FORMAT_BGRA;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}
