/*
 * Lays out a row of labelled buttons, paints them, and turns a click on one into an event for the
 * owning window. addbutton puts each new button at a fixed pitch; setwidth then replaces the
 * viewports of the buttons present so that the row suits a given width. Painting uses coordinates
 * relative to a button's viewport, while onevent compares the click with that viewport's bounds.
 * The group owns its buttons and deletes them.
 */
#include "views/buttongroup.h"

#include <cstring>

#include "font/gbk.h"
#include "views/host.h"

namespace {

struct labelbutton final : mybutton {};

}  // namespace

void mybutton::draw() {
    mybitmap* c = port.canvas();
    if (!c) return;
    viewport& p = port;
    // Face.
    c->pencolour = highlighted ? colourgreen : colourwhite;
    for (int32_t r = 0; r <= p.bottom - p.top; r++) p.portline(0, r, p.right - p.left, r);
    // Frame.
    c->pencolour = colourgreen;
    int32_t across = p.right - p.left, down = p.bottom - p.top;
    p.portline(0, 0, across, 0);
    p.portline(across, 0, across, down);
    p.portline(across, down, 0, down);
    p.portline(0, 0, 0, down);
    // Label, shrunk to fit the width less two pixels.
    c->pencolour = colourblack;
    int64_t n = int64_t(strlen(label));
    int64_t v = textheight;
    int64_t b = int64_t(p.right) - p.left;
    int64_t w = v;
    // Each label byte takes half a cell, so n bytes are n * v / 2 wide. With n 8, v 24 and b 80,
    // 96 exceeds 78 and w becomes 156 / 8 = 19, making 76. Only the width shrinks.
    if (n > 0 && v * n / 2 > b - 2) w = (2 * b - 4) / n;
    if (w < mincell || w > maxcell) return;
    int64_t h = v == 0 ? w : v;
    if (h < mincell || h > maxcell) return;
    int64_t x = b / 2 - (n * w) / 4;
    int64_t y = (int64_t(p.bottom) - p.top) / 2 - h / 2;
    forgbkchars(label, [&](const char* at, bool wide) {
        p.portchar(int32_t(x), int32_t(y), at, int32_t(w), int32_t(h));
        x += wide ? w : w / 2;
        return true;
    });
}

buttongroup::~buttongroup() {
    // Deleted as the type addbutton created.
    for (int32_t i = 0; i < buttoncount; i++) delete static_cast<labelbutton*>(buttons[i]);
}

void buttongroup::addbutton(const char* label) {
    if (buttoncount >= maxbuttons) return;
    labelbutton* b = new labelbutton;
    strncpy(b->label, label, buttonlabelbytes);
    // strncpy writes no terminator when the label fills the buffer.
    b->label[buttonlabelbytes] = 0;
    int32_t left = buttonpitch * buttoncount;
    b->port = viewport(port.on, left, buttontop, left + buttonfixedwidth, buttonbottom);
    buttons[buttoncount++] = b;
}

void buttongroup::setwidth(int32_t w) {
    int32_t n = buttoncount;
    if (n == 0) return;
    // Six units a button: five of face, one of gap. For n 4 and w 1000, the second case gives 41:
    // faces 205 wide, 246 apart.
    int32_t a = n * buttonpitch < w ? 50 : w / (6 * n);
    for (int32_t i = 0; i < n; i++) {
        int32_t left = 6 * a * i;
        buttons[i]->port = viewport(port.on, left, buttontop, left + 5 * a, buttonbottom);
        buttons[i]->textheight = buttontextheight;
    }
}

void buttongroup::draw() {
    for (int32_t i = 0; i < buttoncount; i++)
        if (buttons[i]) buttons[i]->draw();
}

bool buttongroup::onevent(int32_t type, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
    if (type != evclick) return false;
    for (int32_t i = 0; i < buttoncount; i++) {
        mybutton* b = buttons[i];
        if (!b) continue;
        b->pressed = false;
        const viewport& p = b->port;
        if (p.left < x && x < p.right && p.top <= y && y < p.bottom) {
            // The flash: two immediate screen updates.
            b->highlighted = b->pressed = true;
            b->draw();
            if (window) window->desk.refresh();
            b->highlighted = false;
            b->draw();
            if (window) window->desk.refresh();
        }
        if (b->pressed) {
            // The event number carries the button's index, in order of adding.
            if (window) window->onevent(evbutton + i, 0, 0, 0, 0, 0);
            return true;
        }
    }
    return false;
}
