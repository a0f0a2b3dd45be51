#include "font/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr char utf8replacement[] = "\xEF\xBF\xBD";     // U+FFFD
constexpr char utf8fullwidthspace[] = "\xE3\x80\x80";  // U+3000
// Output of one iconv call, bytes.
constexpr size_t iconvchunk = 65536;

bool high(unsigned char b) {
    return b & 0x80;
}

// A two-byte GBK code, as GB18030 reads it.
bool gbkpair(unsigned char lead, unsigned char trail) {
    return lead >= 0x81 && lead <= 0xFE &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE));
}

// One iconv descriptor for the life of a conversion.
struct converter {
    iconv_t cd;
    converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~converter() {
        if (ok()) iconv_close(cd);
    }
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;
    bool ok() const { return cd != iconv_t(-1); }

    // Converts in[0, n) onto out. At an input sequence that cannot be
    // converted (or is cut off at the end), calls bad(at, left), which
    // appends what stands for it and returns how many bytes to skip (at
    // least one).
    template <class badfn>
    void run(const char* in, size_t n, std::string& out, badfn bad) {
        char* p = const_cast<char*>(in);
        size_t left = n;
        char buffer[iconvchunk];
        while (left > 0) {
            char* o = buffer;
            size_t room = sizeof buffer;
            size_t r = iconv(cd, &p, &left, &o, &room);
            out.append(buffer, size_t(o - buffer));
            if (r != size_t(-1)) continue;
            if (errno == E2BIG) continue;
            size_t skip = bad(reinterpret_cast<const unsigned char*>(p), left);
            if (skip < 1) skip = 1;
            if (skip > left) skip = left;
            p += skip;
            left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
};

// Length of the UTF-8 sequence that starts at p, or of its valid part (1
// for a stray byte).
size_t utf8length(const unsigned char* p, size_t left) {
    size_t n = *p < 0x80           ? 1
               : (*p >> 5) == 0x06 ? 2
               : (*p >> 4) == 0x0E ? 3
               : (*p >> 3) == 0x1E ? 4
                                   : 1;
    if (n > left) n = left;
    for (size_t i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80) return i;
    return n;
}

}  // namespace

bool validutf8(std::string_view s) {
    const auto* t = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t j = 0; j < n;) {
        unsigned char b = t[j];
        if (b < 0x80) {
            j++;
            continue;
        }
        // The second byte's range, by the first (RFC 3629's table).
        unsigned char lo = 0x80, hi = 0xBF;
        size_t k;
        if (b >= 0xC2 && b <= 0xDF) {
            k = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            k = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            k = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - j < k || t[j + 1] < lo || t[j + 1] > hi) return false;
        for (size_t q = 2; q < k; q++)
            if ((t[j + q] & 0xC0) != 0x80) return false;
        j += k;
    }
    return true;
}

int32_t invalidutf8(std::string_view s) {
    converter c("UTF-32LE", "UTF-8");
    int32_t bad = 0;
    if (!c.ok()) return 0;
    std::string sink;
    c.run(s.data(), s.size(), sink, [&](const unsigned char* at, size_t left) {
        bad++;
        return utf8length(at, left);
    });
    return bad;
}

std::string utf16togbk(std::string_view utf16, bool littleendian, badbytes bad, int32_t* replaced) {
    std::string utf8;
    converter c("UTF-8", littleendian ? "UTF-16LE" : "UTF-16BE");
    // A unit that is no character becomes a byte that is no UTF-8, which
    // utf8togbk then drops or replaces and counts.
    if (c.ok())
        c.run(utf16.data(), utf16.size(), utf8, [&](const unsigned char*, size_t) {
            utf8 += '\xFF';
            return size_t(2);
        });
    return utf8togbk(utf8, bad, replaced);
}

std::string utf8toutf16(std::string_view utf8, bool littleendian) {
    std::string out;
    converter c(littleendian ? "UTF-16LE" : "UTF-16BE", "UTF-8");
    if (c.ok())
        c.run(utf8.data(), utf8.size(), out,
              [](const unsigned char* at, size_t left) { return utf8length(at, left); });
    return out;
}

std::string gbktoutf8(std::string_view gbk, badbytes bad) {
    std::string out;
    const char* t = gbk.data();
    size_t n = gbk.size();
    if (n == 0) return out;
    out.reserve(n + n / 2);
    converter c("UTF-8", "GB18030");
    auto standin = [&] {
        if (bad == badbytes::replace) out += utf8replacement;
    };
    size_t start = 0, j = 0;
    // The run [start, j) holds only ASCII, GBK pairs and four-byte
    // characters, so GB18030 reads it in the walk's own steps.
    auto flush = [&] {
        if (j > start && c.ok())
            c.run(t + start, j - start, out, [&](const unsigned char* at, size_t left) {
                standin();
                return gbkfourbytes(reinterpret_cast<const char*>(at), left) ? size_t(4)
                       : high(*at)                                           ? size_t(2)
                                                                             : size_t(1);
            });
        else if (j > start)
            for (size_t i = start; i < j; i++)
                if (!high(uint8_t(t[i]))) out += t[i];
    };
    while (j < n) {
        unsigned char b = uint8_t(t[j]);
        if (!high(b)) {
            j++;
            continue;
        }
        int32_t k = gbkcharbytes(t + j, n - j);
        unsigned char second = k > 1 ? uint8_t(t[j + 1]) : 0;
        bool space = k == 2 && b == fullwidthspacelead && second == fullwidthspacetrail;
        if (k == 4 || (k == 2 && gbkpair(b, second) && !space)) {
            j += size_t(k);
            continue;
        }
        // A lead byte that completes no GBK character stands alone.
        flush();
        if (space)
            out += utf8fullwidthspace;
        else
            standin();
        j += space ? 2 : 1;
        start = j;
    }
    flush();
    return out;
}

std::string utf8togbk(std::string_view utf8, badbytes bad, int32_t* replaced) {
    int32_t count = 0;
    auto standin = [&](std::string& to) {
        if (bad == badbytes::replace) {
            to += replacementgbk;
            count++;
        }
    };
    std::string gb;
    converter c("GB18030", "UTF-8");
    if (!c.ok()) {
        // No converter: only ASCII gets through.
        for (unsigned char b : utf8)
            if (!high(b))
                gb += char(b);
            else if ((b & 0xC0) != 0x80)
                standin(gb);
    } else if (!utf8.empty()) {
        gb.reserve(utf8.size());
        c.run(utf8.data(), utf8.size(), gb, [&](const unsigned char* at, size_t left) {
            standin(gb);
            return utf8length(at, left);
        });
        // A3 A0 here came from U+E5E5, which the program shows as the
        // full-width space: it stays out.
        std::string out;
        out.reserve(gb.size());
        for (size_t j = 0; j < gb.size();) {
            int32_t k = gbkcharbytes(gb.data() + j, gb.size() - j);
            if (k == 2 && uint8_t(gb[j]) == fullwidthspacelead &&
                uint8_t(gb[j + 1]) == fullwidthspacetrail)
                standin(out);
            else
                out.append(gb, j, size_t(k));
            j += size_t(k);
        }
        gb = std::move(out);
    }
    if (replaced) *replaced = count;
    return gb;
}
