// The conversions between GBK and UTF-8, either way, on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "font/gbk.h"
#include "fuzzprogram.h"

namespace {

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool wellformed(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        int n = c < 0x80                 ? 0
                : c >= 0xC2 && c <= 0xDF ? 1
                : c >= 0xE0 && c <= 0xEF ? 2
                : c >= 0xF0 && c <= 0xF4 ? 3
                                         : -1;
        if (n < 0 || i + size_t(n) >= s.size()) return false;
        uint32_t v = n ? c & (0x3F >> n) : c;
        for (int k = 1; k <= n; k++) {
            uint8_t t = uint8_t(s[i + size_t(k)]);
            if ((t & 0xC0) != 0x80) return false;
            v = v << 6 | (t & 0x3F);
        }
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        i += size_t(n) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (badbytes bad : {badbytes::drop, badbytes::replace}) {
        int32_t replaced = -1;
        std::string gbk = utf8togbk(bytes, bad, &replaced);
        std::string utf8 = gbktoutf8(bytes, bad);
        FUZZCHECK(wellformed(utf8));
        FUZZCHECK(replaced >= 0 && (bad == badbytes::replace || replaced == 0));
        // A character is at most four bytes either way: two UTF-8 bytes may
        // take four in GB18030, and one byte U+FFFD's three.
        FUZZCHECK(gbk.size() <= 2 * bytes.size());
        FUZZCHECK(utf8.size() <= 3 * bytes.size());
        // What one conversion gives, the other takes back whole.
        FUZZCHECK(utf8togbk(utf8, bad).size() <= 2 * utf8.size());
        FUZZCHECK(gbktoutf8(gbk, bad) == gbktoutf8(utf8togbk(gbktoutf8(gbk, bad), bad), bad));
    }
    return 0;
}
