// Loading a file into the editor, at the sizes where the buffers end. The
// first byte chooses the size: the bytes as they are (for 27 in 32 values),
// or repeated to just below, at and just above the text's capacity and the
// raw file limit.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "editor/editview.h"
#include "editor/files.h"
#include "fuzzprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static fuzzprogram* program = new fuzzprogram(640, 400);
    editview& e = *program->dialog.editor;
    // Files about the editor's capacity (made small here), and four times it.
    const int32_t capacity = 1000000;
    e.text.setcapacity(capacity);
    uint8_t how = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static const int64_t sizes[] = {capacity - 1, capacity, capacity + 1, 4 * capacity,
                                    4 * capacity + 1};
    if (size_t(how % 32) < std::size(sizes) && !bytes.empty()) {
        int64_t want = sizes[how % 32] - (how >> 5);
        std::string big;
        big.reserve(size_t(want));
        while (int64_t(big.size()) < want) big += bytes;
        big.resize(size_t(want));
        bytes.swap(big);
    }
    std::string path =
        fuzzfile("load.txt", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    bool loaded = e.loadfile(path);
    FUZZCHECK(e.length() >= 0 && e.length() <= capacity);
    FUZZCHECK(e.cursor >= 0 && e.cursor <= e.length());
    if (loaded) {
        FUZZCHECK(e.linestart(e.linecount()) == e.length());
        FUZZCHECK(!e.changed());
    }
    return 0;
}
