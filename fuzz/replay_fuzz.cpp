// The stroke dump replay ("显示"): any bytes as "temp.txt".
#include <cstddef>
#include <cstdint>

#include "app/controller.h"
#include "fuzzprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzprogram* program = new fuzzprogram(640, 400);
    std::string path = fuzzfile("temp.txt", data, size);
    replaystrokes(program->dialog.window, path.c_str());
    return 0;
}
