// The button bar: one registered view that owns the command buttons, lays
// them out across the window, draws them, and reports a click on button i
// as event 300 + i to the canvas window.
#pragma once

#include <cstdint>
#include <memory>

#include "font/screen.h"
#include "views/myview.h"

// Bar capacities and geometry, pixels (the band: font/screen.h).
constexpr int32_t maxbuttons = 100;
constexpr int32_t buttonlabelbytes = 49;  // label bytes kept, a NUL after them
constexpr int32_t buttonpitch = 300;      // fixed layout: 250 wide, 50 apart
constexpr int32_t buttonfixedwidth = 250;

struct mybutton : myview {
    char label[52] = {};
    int32_t textheight = buttontextheight;
    bool highlighted = false;
    bool pressed = false;

    // Face (green while highlighted, else white), green frame, black
    // label centred in the button.
    virtual void draw();

  protected:
    ~mybutton() = default;
};

struct buttongroup : amyview {
    mybutton* buttons[maxbuttons] = {};
    int32_t buttoncount = 0;

    buttongroup() = default;
    ~buttongroup();

    // Adds a button with the first 49 bytes of the GBK label; ignored when
    // the bar is full.
    void addbutton(const char* label);
    // Lays the buttons out across w pixels.
    void setwidth(int32_t w);
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void draw() override;
};
