// A whole program on the headless platform, for tests: started at a given
// client size, its threads ended and its objects thrown away at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "testfiles.h"

struct testprogram {
    headlessplatform plat;
    CquillarcDlg dialog{&plat};

    testprogram(int32_t w = 1280, int32_t h = 800) {
        dialog.oninitdialog(w, h);
        plat.settle();
    }
    ~testprogram() { plat.shutdown(); }

    amybitmapwin& window() { return dialog.window; }
    mybitmap& canvas() { return dialog.window.canvas; }
    uint32_t pixel(int x, int y) { return canvas().rows[y][x]; }
};
