#include "font/font.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "font/fontdata.h"

namespace {

// Codes a lookup can be asked for: every uint16.
constexpr int32_t codespace = 65536;

// The glyph starts in one pass over the stream, then the codes in table
// order, the first entry of a code winning: the answers of the linear walk.
void buildindex(int32_t* start, const currentfont& f) {
    std::vector<int32_t> glyphstart;
    glyphstart.reserve(f.glyphcount);
    if (f.streamlength > 0) glyphstart.push_back(0);
    for (int32_t e = 0; e < f.streamlength && int32_t(glyphstart.size()) < f.glyphcount; e++)
        if ((f.stream[2 * e + 1] & 1) && e + 1 < f.streamlength) glyphstart.push_back(e + 1);
    std::vector<bool> seen(codespace, false);
    for (int32_t c = 0; c < codespace; c++) start[c] = noglyph;
    for (int32_t i = 0; i < f.glyphcount; i++) {
        uint16_t c = f.codes[i];
        if (seen[c]) continue;
        seen[c] = true;
        start[c] = i < int32_t(glyphstart.size()) ? glyphstart[i] : noglyph;
    }
}

void requirefont(const currentfont& f) {
    if (f.glyphcount == 0) throw std::runtime_error("error to get font");
}

}  // namespace

currentfont::currentfont(const uint16_t* codes, uint16_t count, const uint8_t* stream,
                         int32_t length)
    : glyphcount(codes ? count : 0),
      codes(codes),
      streamlength(stream && length > 0 ? length : 0),
      stream(stream) {}

currentfont::~currentfont() = default;

void requiredrawablefont(const currentfont& font) {
    if (font.glyphcount == 0 && font.streamlength == 0)
        throw std::runtime_error("error to get font");
}

bool currentfont::builtin() const {
    return stream == strokestream && codes == glyphcodes && streamlength == storedstreamlength &&
           glyphcount == storedglyphcount;
}

const currentfont& builtinfont() {
    // Never destroyed: a flight thread may still draw while the process ends.
    static const currentfont* const f =
        new currentfont(glyphcodes, storedglyphcount, strokestream, storedstreamlength);
    return *f;
}

uint16_t charcode(const char* text) {
    if (!text) return 0;
    uint8_t lead = uint8_t(text[0]);
    if (lead < 0x80) return lead;
    return uint16_t(lead | uint8_t(text[1]) << 8);
}

int32_t currentfont::findglyph(uint16_t code) const {
    requirefont(*this);
    std::call_once(indexonce, [this] {
        std::unique_ptr<int32_t[]> start(new int32_t[codespace]);
        buildindex(start.get(), *this);
        index = std::move(start);
    });
    return index[code];
}
