/*
 * Backs up the canvas for a show, renews that backup when the buffers change, and paces frames
 * with short sleeps.
 */
#include "fly/canvasturn.h"

#include <algorithm>

#include "views/host.h"

canvasturn::canvasturn(program& w) : win(w) {
    take();
}

void canvasturn::take() {
    win.canvas.savebackup();
    pixels = win.canvas.pixels.get();
    width = win.canvas.width;
    height = win.canvas.height;
}

void canvasturn::follow() {
    if (win.canvas.pixels.get() != pixels || win.canvas.width != width ||
        win.canvas.height != height)
        take();
}

void canvasturn::giveback() {
    follow();
    win.canvas.restorebackup();
    win.pictureback();
}

bool showpause(program& win, const std::atomic<bool>& stop, int ms) {
    for (int left = ms; left > 0; left -= pausestepms) {
        if (stop.load()) return false;
        if (!win.desk.sleep(std::min(left, pausestepms))) return false;
    }
    // Catches a stop set during the last sleep; with ms at 0 this check alone decides.
    return !stop.load();
}
