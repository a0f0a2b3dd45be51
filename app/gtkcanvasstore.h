// The canvas's picture kept in memory the display reads directly, so a
// paint hands the canvas itself to the window instead of copying it first.
//
// On an X server with shared-memory pixmaps the picture is such a pixmap
// over a segment of our own: a paint is a copy inside the server, and the
// segment can be made and its pages faulted in on a second thread while the
// window is still being built and maximised (`prepare`), which takes the
// first writes of a fresh 8 MiB picture (thousands of page faults) off the
// way to the first frame. Elsewhere it is GDK's image for the window (on
// X11 a shared-memory image that the server copies from).
//
// allocate, release and paint run on the UI thread: the canvas is resized
// there, and paints happen there. A shared-memory pixmap can be put away
// while the program is idle (park) and brought back (wake) on any thread;
// the canvas lock serialises these with every other use of the pictures.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "app/canvaspark.h"
#include "canvas/mybitmap.h"

struct gtkcanvasstore : pixelstore {
    // The widget whose window the images are made for; allocate gives null
    // until it is realised.
    GtkWidget* widget = nullptr;

    gtkcanvasstore() = default;
    gtkcanvasstore(const gtkcanvasstore&) = delete;
    gtkcanvasstore& operator=(const gtkcanvasstore&) = delete;
    ~gtkcanvasstore();

    // Starts making the memory of a picture w pixels wide and up to h high
    // on a second thread, its pages written white, where the display takes
    // shared-memory pixmaps; the first allocate uses it when it asks for that
    // width and at most that height, and gives it back otherwise. Call once,
    // after gtk_init.
    void prepare(int32_t w, int32_t h);
    // A picture of w x h pixels (cairo's RGB24 words, rows of exactly w
    // pixels) the widget's window can show; its pixels, or null.
    uint32_t* allocate(int32_t w, int32_t h) override;
    void release(uint32_t* p) override;
    // Paints the picture whose pixels start at p at the origin of cr; false
    // (nothing painted) when p is not one of ours.
    bool paint(cairo_t* cr, const uint32_t* p);
    // Returns once the display has read the pixels a paint of p handed it,
    // so that drawing into them may go on.
    void waitread(const uint32_t* p);
    // Whether the picture whose pixels start at p is a shared-memory pixmap.
    bool inpixmap(const uint32_t* p) const;
    // Puts the shared-memory pixmap whose pixels start at p away: its pixels
    // packed in our memory, its pages given back. Its pixels, and the
    // display's pixmap over them, read as zeros until wake: only a picture
    // the display has read (waitread) may be parked, and nothing may read or
    // show it before wake. False (nothing changed) for any other picture or
    // when one is parked already.
    bool park(const uint32_t* p);
    // Brings a parked picture back; nothing when none is parked. False when
    // the picture could not be restored (it is then white).
    bool wake();
    bool parked() const { return parking.parked(); }
    // The size of the parked picture's packed copy.
    size_t parkedbytes() const { return parking.packedbytes(); }

    // Memory of a shared-memory segment, attached here.
    struct segment {
        int id = -1;
        void* addr = nullptr;
        size_t bytes = 0;
    };

  private:
    struct image {
        uint32_t* pixels = nullptr;
        cairo_surface_t* surface = nullptr;
        // For a shared-memory pixmap: the pixmap and its segment (attached
        // to the server by the shared-memory extension's id).
        unsigned long pixmap = 0;
        unsigned long serverseg = 0;
        segment seg;
    };
    std::vector<image> images;
    // The memory prepare makes, and its thread.
    std::thread preparing;
    segment prepared;
    int32_t preparedwidth = 0, preparedheight = 0;
    // The parked picture, if any.
    canvaspark parking;
    const uint32_t* parkedpixels = nullptr;

    bool makepixmap(image& im, int32_t w, int32_t h);
    void drop(image& im);
};
