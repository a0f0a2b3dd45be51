// The canvas window: owns the canvas, shows it on the screen surface, and
// turns the desktop's mouse and keyboard input into the program's events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/keyboard.h"
#include "app/platform.h"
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

// The canvas window is the program's host (views/host.h): the canvas and its
// lock, the settings and the status line live in that base, and the
// services go to the platform.
struct mybitmapwin : host {
    std::atomic<bool> resizing{false};
    int32_t winwidth = 10;
    int32_t winheight = 10;
    // The screen surface: winwidth x winheight pixels as last copied from the
    // canvas; what the desktop shows. Empty when the platform keeps its own.
    pixelbuffer screen;
    platform* plat = nullptr;
    // The keyboard as the desktop reports it (Ctrl and left Shift held).
    keyboard keys;

    // The window over the platform p.
    explicit mybitmapwin(platform* p);
    mybitmapwin(const mybitmapwin&) = delete;
    mybitmapwin& operator=(const mybitmapwin&) = delete;

    // Builds the screen surface for winwidth x winheight (window creation).
    void create();
    // Replaces the canvas and the screen surface by ones of w x h pixels
    // (w or h <= 0 gives an empty canvas and no surface), under the lock and
    // with `resizing` set meanwhile.
    void resizecanvas(int32_t w, int32_t h);
    // Shows the canvas now: copies it to the screen surface and hands the
    // surface to the desktop. Any thread; a no-op while resizing.
    void refresh() override;
    // A paint of the window: copies the canvas to the screen surface. Calls
    // show(surface, w, h) with the lock held, unless resizing.
    template <class fn>
    void paint(fn show) {
        holdcanvas hold(lock);
        if (const uint32_t* shown = shownpixels()) show(shown, winwidth, winheight);
    }

    // Modal platform services, with the canvas lock let go meanwhile.
    bool askyesno(const std::string& question) override;
    reply ask(const std::string& question) override;
    int32_t choose(const std::string& question, const std::vector<std::string>& buttons) override;
    bool opendialog(std::string& path) override;
    bool savedialog(std::string& path) override;
    bool clipput(const std::string& text) override;
    bool clipget(std::string& text) override;
    int16_t leftshiftstate() const override { return keys.leftshiftstate(); }
    bool sleep(int ms) override;
    void startthread(std::function<void()> body) override;

  protected:
    ~mybitmapwin() = default;
    void copytoscreen();
    bool keepsscreen() const;
    // The pixels a paint shows (the screen surface after a copy of the
    // canvas, or the canvas itself), or null while there is nothing to show.
    const uint32_t* shownpixels();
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

    explicit amybitmapwin(platform* p);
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
