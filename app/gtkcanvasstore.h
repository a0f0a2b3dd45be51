// The canvas's picture kept in the image the display reads: on X11 a
// shared-memory image that the server copies from, so a paint hands the
// canvas itself to the window instead of copying it into an image first.
//
// Everything here runs on the UI thread: the canvas is resized there, and
// paints happen there.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "canvas/mybitmap.h"

struct gtkcanvasstore : pixelstore {
    // The widget whose window the images are made for; allocate gives null
    // until it is realised.
    GtkWidget* widget = nullptr;

    gtkcanvasstore() = default;
    gtkcanvasstore(const gtkcanvasstore&) = delete;
    gtkcanvasstore& operator=(const gtkcanvasstore&) = delete;
    ~gtkcanvasstore();

    // An RGB24 image of w x h made for the widget's window, whose rows are
    // exactly w pixels; its pixels, or null.
    uint32_t* allocate(int32_t w, int32_t h) override;
    void release(uint32_t* p) override;
    // The image whose pixels start at p, or null when p is not one of ours.
    cairo_surface_t* surfacefor(const uint32_t* p) const;

  private:
    std::vector<cairo_surface_t*> images;
};
