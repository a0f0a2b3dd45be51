// The canvas window: the program record over the desktop's services, and
// the translation of the desktop's mouse and keyboard input into the
// program's events.
#pragma once

#include <cstdint>

#include "canvas/canvaslock.h"
#include "canvas/mybitmap.h"
#include "fly/flight.h"
#include "views/host.h"

struct amyview;
struct viewport;
struct buttongroup;
struct editview;

// Capacity of the view registry.
constexpr int32_t maxviews = 100;

// The canvas, its lock, the settings and the status line live in the
// program (views/host.h); the window adds its size and the translation of
// input.
struct mybitmapwin : program {
    int32_t winwidth = 10;
    int32_t winheight = 10;

    // The window over the desktop d.
    explicit mybitmapwin(host& d) : program(d) {}

    // Replaces the canvas by one of w x h pixels (w or h <= 0 gives an
    // empty canvas), under the lock; the canvas is empty meanwhile.
    void resizecanvas(int32_t w, int32_t h);
    // A paint of the window: calls show(pixels, w, h) with the canvas's
    // pixels and the lock held, unless the canvas is empty.
    template <class fn>
    void paint(fn show) {
        holdcanvas hold(lock);
        if (!canvas.empty()) show(canvas.pixels.get(), winwidth, winheight);
    }

  protected:
    ~mybitmapwin() = default;
};

struct amybitmapwin : mybitmapwin {
    amyview* views[maxviews] = {};
    int32_t viewcount = 0;
    buttongroup* buttonbar = nullptr;
    amyview* input = nullptr;  // the input method (sees clicks and characters first)
    editview* editor = nullptr;
    // The controller's cycles through the sizes and the widths.
    int32_t sizestep = 0;
    int32_t widthstep = 0;
    // The flights the controller starts.
    flightstate flight;

    explicit amybitmapwin(host& d) : mybitmapwin(d) {}
    ~amybitmapwin() = default;

    // The command controller: reports the event, runs the window's own
    // commands and offers the event to the registered views. True when a
    // view claimed it.
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;

    // Registry.
    void registerview(amyview* v);
    void drawviews();
    bool offerviews(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

    // Input from the desktop, already in the program's terms (canvas
    // coordinates, virtual-key codes, key-data flags, GBK bytes). Each runs
    // with the canvas lock held.
    void onlbuttondown(int32_t flags, int32_t x, int32_t y);
    void onmousemove(int32_t flags, int32_t x, int32_t y);
    void onmousewheel(int32_t flags, int32_t delta, int32_t x, int32_t y);
    void onkeydown(int32_t vk, int32_t repeat, int32_t flags, int16_t ctrlstate);
    void onchar(int32_t ch, int32_t repeat, int32_t flags);
};
