#include "app/gtkcanvasstore.h"

#include <algorithm>

namespace {

uint32_t* pixelsof(cairo_surface_t* s) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
}

}  // namespace

gtkcanvasstore::~gtkcanvasstore() {
    for (cairo_surface_t* s : images) cairo_surface_destroy(s);
}

uint32_t* gtkcanvasstore::allocate(int32_t w, int32_t h) {
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || w <= 0 || h <= 0) return nullptr;
    cairo_surface_t* s =
        gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, w, h, 1);
    // The canvas's pixels are cairo's RGB24 words (the top byte unused), in
    // rows of exactly w pixels.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_RGB24 ||
        cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h ||
        cairo_image_surface_get_stride(s) != w * 4 || !cairo_image_surface_get_data(s)) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // From here on the canvas writes the pixels directly; each paint marks
    // them changed.
    cairo_surface_flush(s);
    images.push_back(s);
    return pixelsof(s);
}

void gtkcanvasstore::release(uint32_t* p) {
    auto at = std::find_if(images.begin(), images.end(),
                           [&](cairo_surface_t* s) { return pixelsof(s) == p; });
    if (at == images.end()) return;
    cairo_surface_destroy(*at);
    images.erase(at);
}

cairo_surface_t* gtkcanvasstore::surfacefor(const uint32_t* p) const {
    for (cairo_surface_t* s : images)
        if (pixelsof(s) == p) return s;
    return nullptr;
}
