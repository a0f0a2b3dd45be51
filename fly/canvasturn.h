// A show's turn on the canvas (the flight's and the writing's): the picture
// from before it, kept in the canvas's backup and put back at its end, and
// the pauses between its frames, which see a stop.
#pragma once

#include <atomic>
#include <cstdint>

struct program;

// Longest single sleep of a pause, program milliseconds: a stop is seen
// within this long.
constexpr int pausestepms = 10;

// The picture from before the show, kept in the canvas's backup. A resize
// (while the show sleeps without the lock) replaces the canvas's buffers
// and lays the views out anew; the show notices the new buffers the next
// time it takes the lock, before it draws, and keeps that picture instead,
// so that the restore never copies a backup the resize has thrown away.
struct canvasturn {
    program& win;
    const uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;

    // With the lock held.
    explicit canvasturn(program& w);
    void take();
    // With the lock held, before drawing.
    void follow();
    // With the lock held: the picture from before back, and what the views
    // took in meanwhile drawn over it (program::pictureback). No refresh:
    // the next paint shows it.
    void giveback();
};

// Sleeps ms milliseconds through the platform, pausestepms at a time;
// false when the program is shutting down or stop was set.
bool showpause(program& win, const std::atomic<bool>& stop, int ms);
