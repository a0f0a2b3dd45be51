// Random sessions on a fresh program: clicks, keys, characters, every
// button, size changes, dialog answers, clipboard bytes, input modes and
// program time, as the bytes say (tests/sessiondriver.h).
#include <cstddef>
#include <cstdint>

#include "editor/editview.h"
#include "fuzzprogram.h"
#include "sessiondriver.h"

namespace {
// Most steps and most program time one input may take.
constexpr int maxsteps = 300;
constexpr int64_t maxprogramms = 120000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfolder();
    fuzzprogram program(480, 320);
    int64_t spent = 0;
    sessionhost host{program.plat, fuzzfolder(),
                     [&](int ms) {
                         if (spent + ms > maxprogramms) return;
                         spent += ms;
                         program.plat.advance(ms);
                     },
                     1000};
    sessionbytes in{data, size};
    for (int step = 0; step < maxsteps && !in.done(); step++) {
        sessionstep(program.dialog, host, in);
        program.plat.settle();
        if (program.plat.answers.size() > 16) program.plat.answers.clear();
    }
    editview& e = *program.dialog.editor;
    FUZZCHECK(e.length() >= 0 && e.length() <= maxtext);
    FUZZCHECK(e.cursor >= 0 && e.cursor <= e.length());
    return 0;
}
