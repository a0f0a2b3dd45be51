// A whole program on the headless platform, for tests: started at a given
// client size, its threads ended and its objects thrown away at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "canvas/mybitmap.h"
#include "testfiles.h"

// A desktop that does nothing: nothing is shown, every dialog is
// dismissed, the clipboard stays empty, sleeps end the program's loops and
// no thread starts.
struct idledesktop : host {
    void refresh() override {}
    reply ask(const std::string&, const choices&) override { return reply::dismissed; }
    bool opendialog(std::string&) override { return false; }
    bool savedialog(std::string&) override { return false; }
    bool clipput(const std::string&) override { return false; }
    void clipget(cliptaker take) override { take(clipanswer::none, {}); }
    int16_t leftshiftstate() const override { return 0; }
    bool sleep(int) override { return false; }
    void startthread(std::function<void()>, threadkind) override {}
    void recentfile(const std::string&) override {}
};

struct testprogram {
    headlessplatform plat;
    CquillarcDlg dialog;

    explicit testprogram(int32_t w = 1280, int32_t h = 800, const programfiles& files = {})
        : dialog(plat, files) {
        plat.shows = &dialog.window.canvas;
        dialog.oninitdialog(w, h);
        plat.settle();
    }
    ~testprogram() { plat.shutdown(); }

    amybitmapwin& window() { return dialog.window; }
    mybitmap& canvas() { return dialog.window.canvas; }
    uint32_t pixel(int x, int y) { return canvas().rows[y][x]; }
};

// The first differing pixel as text, or "" when the pictures are the same.
inline std::string firstdifference(const mybitmap& a, const mybitmap& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    for (int32_t y = 0; y < a.height; y++)
        for (int32_t x = 0; x < a.width; x++)
            if (a.rows[y][x] != b.rows[y][x]) {
                char s[100];
                snprintf(s, sizeof s, "(%d, %d): %08x vs %08x", x, y, a.rows[y][x], b.rows[y][x]);
                return s;
            }
    return "";
}
