// The "飞字" command: a cursor line and the parameter line after it, the
// layout and stroke dump they give, and the flight's frames over a small
// window. The first byte chooses the cursor's line and how far the flight
// goes (twenty frames, or, for a first byte of 0xE0 and above, the whole
// way out, back and home); the rest is
// the editor's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "canvas/mybitmap.h"
#include "fly/flight.h"
#include "fuzzprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzfolder();
    uint8_t how = data[0];
    std::vector<char> text(data + 1, data + size);
    int32_t length = int32_t(text.size());
    int32_t cursor = (how & 0x7F) % (length + 1);
    fuzzprogram program(240, 160);
    mybitmap& canvas = program.dialog.window.canvas;
    std::vector<uint32_t> before(
        canvas.pixels.get(), canvas.pixels.get() + size_t(canvas.width) * size_t(canvas.height));
    startflight(program.dialog.window, program.dialog.window.flight, text.data(), length, cursor);
    // The text, the laid-out outlines, then frames.
    int64_t flying = (how & 0xE0) == 0xE0 ? 60000 : 10000 + 20 * (framepausems + 1);
    program.plat.advance(flying);
    // Cut short or ended, the flight puts the picture back.
    program.plat.shutdown();
    FUZZCHECK(std::equal(before.begin(), before.end(), canvas.pixels.get()));
    return 0;
}
