#include "editor/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char utf8bom[] = "\xEF\xBB\xBF";
constexpr char utf8replacement[] = "\xEF\xBF\xBD";     // U+FFFD
constexpr char utf8fullwidthspace[] = "\xE3\x80\x80";  // U+3000
// Output of one iconv call, bytes.
constexpr size_t iconvchunk = 65536;

bool high(unsigned char b) {
    return b & 0x80;
}

bool gbklead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

bool gbktrail(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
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

bool validutf8(const char* t, size_t n) {
    converter c("UTF-32LE", "UTF-8");
    if (!c.ok()) return false;
    bool valid = true;
    std::string sink;
    c.run(t, n, sink, [&](const unsigned char*, size_t left) {
        valid = false;
        return left;
    });
    return valid;
}

bool hasnonascii(const char* t, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (high(uint8_t(t[i]))) return true;
    return false;
}

const char* breakbytes(linebreakstyle s) {
    switch (s) {
        case linebreakstyle::lf:
            return "\n";
        case linebreakstyle::cr:
            return "\r";
        default:
            return "\r\n";
    }
}

// Every line break of t[0, n) as `to`, or, for the k-th break that ends in
// a LF while k < mixed.size(), in mixed[k]'s style. The style of every
// break found goes to styles.
std::string rebreak(const char* t, size_t n, const char* to, std::vector<linebreakstyle>* styles,
                    const std::vector<linebreakstyle>& mixed = {}) {
    std::string out;
    out.reserve(n + n / 8 + 16);
    size_t lfs = 0;  // breaks ending in a LF so far
    auto put = [&](bool endslf) {
        if (endslf && lfs < mixed.size())
            out += breakbytes(mixed[lfs]);
        else
            out += to;
        if (endslf) lfs++;
    };
    for (size_t j = 0; j < n; j++) {
        char b = t[j];
        if (b == cr) {
            bool pair = j + 1 < n && t[j + 1] == lf;
            if (styles) styles->push_back(pair ? linebreakstyle::crlf : linebreakstyle::cr);
            if (pair) j++;
            put(pair);
        } else if (b == lf) {
            if (styles) styles->push_back(linebreakstyle::lf);
            put(true);
        } else {
            out += b;
        }
    }
    return out;
}

}  // namespace

std::vector<linebreakstyle> followbreaks(fileform& form, const char* t, int32_t at, int32_t o,
                                         const char* in, int32_t i,
                                         const std::vector<linebreakstyle>& given) {
    if (form.mixed.empty()) return {};
    auto lfs = [](const char* s, int32_t m) {
        return size_t(std::count(s, s + std::max(m, 0), lf));
    };
    size_t k = std::min(lfs(t, at), form.mixed.size());
    size_t gone = std::min(lfs(t + at, o), form.mixed.size() - k);
    auto first = form.mixed.begin() + std::ptrdiff_t(k);
    std::vector<linebreakstyle> removed(first, first + std::ptrdiff_t(gone));
    first = form.mixed.erase(first, first + std::ptrdiff_t(gone));
    size_t added = lfs(in, i);
    if (given.size() == added)
        form.mixed.insert(first, given.begin(), given.end());
    else
        form.mixed.insert(first, added, form.breaks);
    return removed;
}

std::string crlfbreaks(const char* t, size_t n) {
    return rebreak(t, n, "\r\n", nullptr);
}

std::string lfbreaks(const char* t, size_t n) {
    return rebreak(t, n, "\n", nullptr);
}

int32_t invalidutf8(const std::string& s) {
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

std::string gbktoutf8text(const char* t, size_t n) {
    std::string out;
    if (!t || n == 0) return out;
    out.reserve(n + n / 2);
    converter c("UTF-8", "GB18030");
    size_t start = 0, j = 0;
    // The run [start, j) holds only ASCII and whole GBK characters, so
    // GB18030 reads it in the editor's pairs.
    auto flush = [&] {
        if (j > start && c.ok())
            c.run(t + start, j - start, out, [&](const unsigned char* at, size_t) {
                out += utf8replacement;
                return high(*at) ? size_t(2) : size_t(1);
            });
        else if (j > start)
            for (size_t i = start; i < j; i++) out += high(uint8_t(t[i])) ? '?' : t[i];
    };
    while (j < n) {
        unsigned char b = uint8_t(t[j]);
        if (!high(b)) {
            j++;
            continue;
        }
        bool pair = j + 1 < n && gbklead(b) && gbktrail(uint8_t(t[j + 1]));
        if (pair && !(b == fullwidthspacelead && uint8_t(t[j + 1]) == fullwidthspacetrail)) {
            j += 2;
            continue;
        }
        flush();
        out += pair ? utf8fullwidthspace : utf8replacement;
        j += pair ? 2 : 1;
        start = j;
    }
    flush();
    return out;
}

std::string utf8togbktext(const std::string& utf8, int32_t& replaced) {
    replaced = 0;
    std::string gb;
    if (utf8.empty()) return gb;
    converter c("GB18030", "UTF-8");
    if (!c.ok()) {
        // No converter: only ASCII gets through.
        for (unsigned char b : utf8) {
            if (!high(b)) {
                gb += char(b);
            } else if ((b & 0xC0) != 0x80) {
                gb += replacementgbk;
                replaced++;
            }
        }
        return gb;
    }
    gb.reserve(utf8.size());
    c.run(utf8.data(), utf8.size(), gb, [&](const unsigned char* at, size_t left) {
        gb += replacementgbk;
        replaced++;
        return utf8length(at, left);
    });
    // Four-byte GB18030 sequences (second byte a digit) are characters
    // outside GBK; A3 A0 here came from U+E5E5, which the editor shows as
    // the full-width space.
    std::string out;
    out.reserve(gb.size());
    for (size_t j = 0; j < gb.size();) {
        unsigned char b = uint8_t(gb[j]);
        if (!high(b)) {
            out += char(b);
            j++;
            continue;
        }
        unsigned char second = j + 1 < gb.size() ? uint8_t(gb[j + 1]) : 0;
        if (second >= '0' && second <= '9') {
            out += replacementgbk;
            replaced++;
            j += 4;
        } else if (b == fullwidthspacelead && second == fullwidthspacetrail) {
            out += replacementgbk;
            replaced++;
            j += 2;
        } else {
            out += char(b);
            out += char(second);
            j += 2;
        }
    }
    return out;
}

decodedtext decodefile(const char* raw, size_t n) {
    decodedtext d;
    auto starts = [&](const char* mark, size_t k) {
        return n >= k && std::string(raw, k) == std::string(mark, k);
    };
    std::string gbk;
    if (starts(utf8bom, 3)) {
        d.form = {textencoding::utf8, true, linebreakstyle::lf, {}};
        gbk = utf8togbktext(std::string(raw + 3, n - 3), d.replaced);
    } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
        bool le = uint8_t(raw[0]) == 0xFF;
        d.form = {le ? textencoding::utf16le : textencoding::utf16be, true, linebreakstyle::lf, {}};
        converter c("UTF-8", le ? "UTF-16LE" : "UTF-16BE");
        std::string utf8;
        if (c.ok())
            c.run(raw + 2, n - 2, utf8, [&](const unsigned char*, size_t) {
                utf8 += utf8replacement;
                return size_t(2);
            });
        gbk = utf8togbktext(utf8, d.replaced);
    } else if (hasnonascii(raw, n) && validutf8(raw, n)) {
        d.form = {textencoding::utf8, false, linebreakstyle::lf, {}};
        gbk = utf8togbktext(std::string(raw, n), d.replaced);
    } else {
        d.form = {textencoding::gbk, false, linebreakstyle::crlf, {}};
        gbk.assign(raw, n);
    }
    std::vector<linebreakstyle> styles;
    d.text = rebreak(gbk.data(), gbk.size(), "\r\n", &styles);
    if (!styles.empty()) d.form.breaks = styles[0];
    if (std::any_of(styles.begin(), styles.end(),
                    [&](linebreakstyle s) { return s != d.form.breaks; }))
        d.form.mixed = std::move(styles);
    return d;
}

std::string encodefile(const char* t, size_t n, const fileform& form) {
    std::string gbk = rebreak(t, n, breakbytes(form.breaks), nullptr, form.mixed);
    if (form.encoding == textencoding::gbk) return gbk;
    std::string utf8 = gbktoutf8text(gbk.data(), gbk.size());
    if (form.encoding == textencoding::utf8) return form.bom ? utf8bom + utf8 : utf8;
    bool le = form.encoding == textencoding::utf16le;
    std::string out = form.bom ? (le ? "\xFF\xFE" : "\xFE\xFF") : "";
    converter c(le ? "UTF-16LE" : "UTF-16BE", "UTF-8");
    if (c.ok())
        c.run(utf8.data(), utf8.size(), out,
              [](const unsigned char*, size_t) { return size_t(1); });
    return out;
}

std::string formname(const fileform& form) {
    std::string name;
    switch (form.encoding) {
        case textencoding::gbk:
            name = "GBK";
            break;
        case textencoding::utf8:
            name = "UTF-8";
            break;
        case textencoding::utf16le:
            name = "UTF-16LE";
            break;
        case textencoding::utf16be:
            name = "UTF-16BE";
            break;
    }
    if (form.bom && form.encoding == textencoding::utf8) name += " BOM";
    name += "，";
    if (!form.mixed.empty()) return name + "混合换行";
    switch (form.breaks) {
        case linebreakstyle::crlf:
            name += "CR LF";
            break;
        case linebreakstyle::lf:
            name += "LF";
            break;
        case linebreakstyle::cr:
            name += "CR";
            break;
    }
    return name;
}
