// Helpers shared by the flight tests.
#pragma once

#include <gtest/gtest.h>

#include "app/settings.h"
#include "fly/flightstroke.h"
#include "font/font.h"

// Installs the small font of the glyphs the flight tests know point by
// point (defined in flightstroke_test.cpp); installfont() puts the built-in
// one back.
void installflightfixture();

// Empty stores, the settings at their start values and the fixture font for
// each test; the built-in font back afterwards.
class flightstorestest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(reserveflightstores());
        resetflightstores();
        resetsettings();
        installflightfixture();
    }
    void TearDown() override {
        installfont();
        resetsettings();
        resetflightstores();
    }
};
