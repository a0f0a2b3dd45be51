#include "font/font.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "canvas/mybitmap.h"
#include "font/fontdata.h"

namespace {

// Codes a lookup can be asked for: every uint16.
constexpr int32_t codespace = 65536;

// Answers of findglyph for every code, for one set of tables.
struct glyphindex {
    currentfont tables;
    int32_t start[codespace];
};

bool sametables(const currentfont& a, const currentfont& b) {
    return a.glyphcount == b.glyphcount && a.codes == b.codes && a.streamlength == b.streamlength &&
           a.stream == b.stream;
}

currentfont builtintables() {
    return currentfont{storedglyphcount, glyphcodes, storedstreamlength, strokestream};
}

// The glyph starts in one pass over the stream, then the codes in table
// order, the first entry of a code winning: the answers of the linear walk.
void buildindex(glyphindex& ix, const currentfont& f) {
    ix.tables = f;
    std::vector<int32_t> glyphstart;
    glyphstart.reserve(f.glyphcount);
    if (f.streamlength > 0) glyphstart.push_back(0);
    for (int32_t e = 0; e < f.streamlength && int32_t(glyphstart.size()) < f.glyphcount; e++)
        if ((f.stream[2 * e + 1] & 1) && e + 1 < f.streamlength) glyphstart.push_back(e + 1);
    std::vector<bool> seen(codespace, false);
    for (int32_t c = 0; c < codespace; c++) ix.start[c] = noglyph;
    for (int32_t i = 0; i < f.glyphcount; i++) {
        uint16_t c = f.codes[i];
        if (seen[c]) continue;
        seen[c] = true;
        ix.start[c] = i < int32_t(glyphstart.size()) ? glyphstart[i] : noglyph;
    }
}

// The built-in font's index is built once and kept; any other font's is
// rebuilt after every install of it, in a second slot.
glyphindex builtinindex;
std::once_flag builtinonce;
glyphindex otherindex;
std::mutex otherlock;
std::atomic<bool> otherready{false};

const glyphindex& indexfor(const currentfont& f) {
    if (sametables(f, builtintables())) {
        std::call_once(builtinonce, [] { buildindex(builtinindex, builtintables()); });
        return builtinindex;
    }
    if (otherready.load(std::memory_order_acquire) && sametables(otherindex.tables, f))
        return otherindex;
    std::lock_guard<std::mutex> hold(otherlock);
    if (!otherready.load(std::memory_order_relaxed) || !sametables(otherindex.tables, f)) {
        otherready.store(false, std::memory_order_relaxed);
        buildindex(otherindex, f);
        otherready.store(true, std::memory_order_release);
    }
    return otherindex;
}

void requirefont() {
    if (font.glyphcount == 0) throw std::runtime_error("error to get font");
}

}  // namespace

currentfont font = builtintables();

void installfont() {
    currentfont f = builtintables();
    if (!sametables(font, f)) font = f;
}

void installfont(const uint16_t* codes, uint16_t count, const uint8_t* stream, int32_t length) {
    currentfont f;
    f.codes = codes;
    f.glyphcount = codes ? count : 0;
    f.stream = stream;
    f.streamlength = stream && length > 0 ? length : 0;
    {
        std::lock_guard<std::mutex> hold(otherlock);
        otherready.store(false, std::memory_order_release);
    }
    font = f;
}

uint16_t charcode(const char* text) {
    if (!text) return 0;
    uint8_t lead = uint8_t(text[0]);
    if (lead < 0x80) return lead;
    return uint16_t(lead | uint8_t(text[1]) << 8);
}

int32_t findglyph(uint16_t code) {
    requirefont();
    return indexfor(font).start[code];
}

int32_t findglyphlinear(uint16_t code) {
    requirefont();
    const currentfont f = font;
    int32_t i = 0;
    while (i < f.glyphcount && f.codes[i] != code) i++;
    if (i == f.glyphcount) return noglyph;
    int32_t e = 0, passed = 0;
    while (passed < i) {
        if (e >= f.streamlength) return noglyph;
        if (f.stream[2 * e + 1] & 1) passed++;
        e++;
    }
    return e < f.streamlength ? e : noglyph;
}
