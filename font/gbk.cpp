#include "font/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts with iconv; on an input sequence that cannot be converted, skips
// `skip(in, left)` bytes and goes on.
template <class skipfn>
std::string convert(const char* to, const char* from, const std::string& s, skipfn skip) {
    std::string out;
    if (s.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return out;
    out.resize(s.size() * 2 + 16);
    char* in = const_cast<char*>(s.data());
    size_t inleft = s.size();
    char* o = out.data();
    size_t oleft = out.size();
    while (inleft > 0) {
        size_t r = iconv(cd, &in, &inleft, &o, &oleft);
        if (r != size_t(-1)) break;
        if (errno == E2BIG) {
            size_t used = size_t(o - out.data());
            out.resize(out.size() * 2);
            o = out.data() + used;
            oleft = out.size() - used;
        } else {
            // EILSEQ or EINVAL: drop the offending character and go on.
            size_t n = skip(reinterpret_cast<const unsigned char*>(in), inleft);
            in += n;
            inleft -= n;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    out.resize(size_t(o - out.data()));
    iconv_close(cd);
    return out;
}

// Length of the UTF-8 sequence that starts at p (1 for a stray byte).
size_t utf8length(const unsigned char* p, size_t left) {
    size_t n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 1;
    if (n > left) return left;
    for (size_t i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80) return i;
    return n;
}

}  // namespace

std::string utf8togbk(const std::string& utf8) {
    return convert("GBK", "UTF-8", utf8, utf8length);
}

std::string gbktoutf8(const std::string& gbk) {
    return convert("UTF-8", "GBK", gbk, [](const unsigned char*, size_t) { return size_t(1); });
}
