// Paste: any clipboard bytes into an empty, a short or an almost full text,
// with or without a selection. The first byte chooses the text and the
// selection; the rest is what another program put on the clipboard.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/editview.h"
#include "fuzzprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static fuzzprogram* program = new fuzzprogram(640, 400);
    static const std::string shortfile = [] {
        std::string s = "abc\r\n\xd6\xd0\xce\xc4\r\nxyz";
        return fuzzfile("short.txt", reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }();
    // A text close to the editor's capacity (made small here).
    static const int32_t capacity = 1000000;
    static const std::string fullfile = [] {
        std::string s;
        while (s.size() < size_t(capacity) - 64)
            s += "\xb1\xb1\xb9\xfa\xb7\xe7\xb9\xe2 0123456789\r\n";
        s.resize(size_t(capacity) - 64);
        return fuzzfile("full.txt", reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }();
    editview& e = *program->dialog.editor;
    e.text.setcapacity(capacity);
    uint8_t how = data[0];
    e.cleartext();
    if ((how & 3) == 1) e.loadfile(shortfile);
    if ((how & 3) == 3) e.loadfile(fullfile);
    // Cursor and anchor where a person can put them.
    e.locate(how & 0x10 ? (how >> 5) * e.length() / 7 : (how >> 2 & 3) * e.length() / 3);
    int32_t anchor = e.cursor;
    e.locate((how >> 2 & 3) * e.length() / 3);
    e.anchor = anchor;
    program->plat.clipboard.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    program->plat.cliphastext = !(how & 0x80) || size > 1;
    int32_t before = e.length();
    e.paste();
    FUZZCHECK(e.length() >= 0 && e.length() <= capacity);
    FUZZCHECK(e.cursor >= 0 && e.cursor <= e.length());
    FUZZCHECK(e.linestart(e.linecount()) == e.length());
    FUZZCHECK(e.length() <= before + 2 * int32_t(size));
    return 0;
}
