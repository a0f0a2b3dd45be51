// Helpers shared by the flight tests.
#pragma once

#include <gtest/gtest.h>

#include "fly/flightstroke.h"
#include "fly/layout.h"
#include "font/font.h"
#include "font/settings.h"

// The small font of the glyphs the flight tests know point by point
// (defined in flightstroke_test.cpp).
const currentfont& flightfixture();

// Fresh stores and settings at their start values and the fixture font for
// each test. The tests' bodies use the stores' and the settings' names as
// they stand, and the flight's calls without the font, stores and settings
// they work on.
class flightstorestest : public ::testing::Test {
  protected:
    const currentfont& font = flightfixture();
    settings set;
    flightstores stores;
    flightstroke*& flightstrokes = stores.flightstrokes;
    double*& pathstore = stores.pathstore;
    double*& trackstore = stores.trackstore;
    int32_t& flightcount = stores.flightcount;
    int64_t& pathstoreused = stores.pathstoreused;
    int64_t& trackstoreused = stores.trackstoreused;
    bool& flightstoresfull = stores.flightstoresfull;
    std::atomic<int32_t>& fontnumber = set.fontnumber;
    std::atomic<int32_t>& flightcharwidth = set.flightcharwidth;
    std::atomic<int32_t>& flightcharheight = set.flightcharheight;
    std::atomic<double>& flightstrokewidth = set.flightstrokewidth;

    void SetUp() override { ASSERT_TRUE(stores.reserve()); }

    void resetflightstores() { stores.empty(); }
    bool makestroke(flightstroke& r, int32_t x, int32_t cursor, int32_t w, int32_t h) {
        return ::makestroke(font, stores, set, r, x, cursor, w, h);
    }
    void addglyphstrokes(int32_t x, uint16_t code, int32_t w, int32_t h) {
        ::addglyphstrokes(font, stores, set, x, code, w, h);
    }
    bool flightbox(int32_t& w, int32_t& h) { return ::flightbox(set, w, h); }
    void drawflighttext(mybitmap& c, const char* text) { ::drawflighttext(font, c, set, text); }
    bool layoutflightstrokes(const char* text) {
        return ::layoutflightstrokes(font, stores, set, text);
    }
    bool writestrokedump(const char* path) { return ::writestrokedump(stores, path); }
    void layoutflight(const char* text) { ::layoutflight(font, stores, set, text, strokedumpname); }
};
