// Views: everything on the canvas that owns a rectangle, draws itself into
// it and (for an amyview) takes events.
//
// Events: a type and five integers a .. e (e is always 0).
//   0   evclick   a = x, b = y, c = mouse-key flags (1 left, 4 Shift, 8 Ctrl,
//                 16 a double click, 32 a triple one)
//   1   evmove    a = x, b = y, c = mouse-key flags
//   2   evwheel   a, b = screen point, c = flags, d = delta, 120 a notch
//   100 evkey     a = virtual-key code, b = key-data flags (scan code in
//                 bits 0-7, bit 8 extended, bit 14 already down),
//                 c = repeat count, d = Ctrl state (negative while held)
//   101 evchar    a = one byte of GBK text (composed bytes sign-widened),
//                 b = key-data flags, c = repeat count (0 when composed)
//   300 + i       button i of the button bar pressed
#pragma once

#include <cstdint>

#include "font/viewport.h"
#include "views/keys.h"

struct program;

struct myview {
    viewport port;
};

struct amyview : myview {
    // The program the view lives in: where it sends events and asks for the
    // screen; null for a view standing alone (it then sends nothing).
    program* window = nullptr;

    // True when the view claims the event: nobody after it sees it.
    virtual bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    virtual void draw() = 0;

  protected:
    ~amyview() = default;
};
