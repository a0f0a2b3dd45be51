#include "editor/search.h"

#include <algorithm>
#include <cstring>

#include "font/gbk.h"

namespace {

constexpr char lf = '\n';
// How far back findprevious looks at a time: matches are taken from the
// end of the text in blocks of about this many bytes.
constexpr int64_t backblock = int64_t(1) << 20;

bool isletter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

uint8_t lower(uint8_t b) {
    return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b;
}

struct piece {
    int64_t at;
    const char* bytes;
    int64_t n;
    int64_t end() const { return at + n; }
};

// One search over a text: its pieces, and a walker that knows a character
// boundary and only moves forwards.
class matcher {
  public:
    matcher(const textreader& t, const searchpattern& p) : pat(p), total(t.size()) {
        t.pieces(0, total, [&](int64_t at, const char* b, size_t n) {
            if (n > 0) parts.push_back({at, b, int64_t(n)});
            return true;
        });
    }

    // The first match starting in [from, to), or -1.
    int64_t next(int64_t from, int64_t to);
    // The largest s <= p that is 0 or follows a LF.
    int64_t syncbefore(int64_t p) const;
    void startat(int64_t boundary) { walker = boundary; }

  private:
    const searchpattern& pat;
    int64_t total;
    std::vector<piece> parts;
    mutable size_t hint = 0;
    int64_t walker = 0;  // a character boundary

    // The piece that holds position q (q < total), or null.
    const piece* pieceat(int64_t q) const;
    int byteat(int64_t q) const {
        const piece* s = q >= 0 && q < total ? pieceat(q) : nullptr;
        return s ? uint8_t(s->bytes[q - s->at]) : -1;
    }
    // Bytes of the character at boundary q, as the layout pairs them.
    int64_t charbytes(int64_t q) const;
    // Walks w over characters until it reaches target or passes it.
    void walk(int64_t& w, int64_t target) const;
    // Whether c starts a character (candidates come in rising order).
    bool isstart(int64_t c);
    // The bytes at c equal the pattern (bytes read one by one).
    bool equalsat(int64_t c) const;
    bool equalsflat(const char* b) const;
    // A match at c: the pattern's bytes, a character start and end there.
    bool matchat(int64_t c, bool flat, const char* b);
    // The next candidate in [a, b) of the piece's memory whose bytes may
    // match, as an offset into the piece, or -1.
    int64_t candidate(const piece& s, int64_t a, int64_t b) const;
};

const piece* matcher::pieceat(int64_t q) const {
    if (parts.empty()) return nullptr;
    if (hint < parts.size() && parts[hint].at <= q && q < parts[hint].end()) return &parts[hint];
    auto it = std::upper_bound(parts.begin(), parts.end(), q,
                               [](int64_t v, const piece& s) { return v < s.at; });
    if (it == parts.begin()) return nullptr;
    --it;
    if (q >= it->end()) return nullptr;
    hint = size_t(it - parts.begin());
    return &*it;
}

int64_t matcher::charbytes(int64_t q) const {
    int b = byteat(q);
    if (b < 0x80) return 1;
    auto lead = [](int v) { return v >= 0x81 && v <= 0xFE; };
    auto digit = [](int v) { return v >= '0' && v <= '9'; };
    if (lead(b) && digit(byteat(q + 1)) && lead(byteat(q + 2)) && digit(byteat(q + 3))) return 4;
    return 2;
}

void matcher::walk(int64_t& w, int64_t target) const {
    while (w < target) {
        const piece* s = w < total ? pieceat(w) : nullptr;
        if (!s) {
            w = target;
            return;
        }
        // Within the piece, while a whole character is sure to lie in it.
        const char* b = s->bytes;
        int64_t j = w - s->at, stop = std::min(target - s->at, s->n - 4);
        while (j < stop) {
            if (j + 8 <= stop) {
                uint64_t eight;
                memcpy(&eight, b + j, 8);
                if (!(eight & 0x8080808080808080ull)) {
                    j += 8;
                    continue;
                }
            }
            j += uint8_t(b[j]) < 0x80 ? 1 : gbkfourbytes(b + j) ? 4 : 2;
        }
        w = s->at + j;
        // Near the piece's end, byte by byte.
        while (w < target && w < s->end()) w += charbytes(w);
    }
}

bool matcher::isstart(int64_t c) {
    if (c < walker) return false;
    if (c - walker > 64) {
        // A LF between them is a boundary nearer to c.
        int64_t s = syncbefore(c);
        if (s > walker) walker = s;
    }
    walk(walker, c);
    return walker == c;
}

int64_t matcher::syncbefore(int64_t p) const {
    p = std::clamp<int64_t>(p, 0, total);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->at >= p) continue;
        int64_t n = std::min(p, it->end()) - it->at;
        if (const void* f = memrchr(it->bytes, lf, size_t(n)))
            return it->at + (static_cast<const char*>(f) - it->bytes) + 1;
    }
    return 0;
}

bool matcher::equalsflat(const char* b) const {
    const std::string& x = pat.bytes;
    if (!pat.foldcase) return memcmp(b, x.data(), x.size()) == 0;
    for (size_t k = 0; k < x.size(); k++) {
        uint8_t t = uint8_t(b[k]), q = uint8_t(x[k]);
        if (pat.folds[k] ? lower(t) != lower(q) : t != q) return false;
    }
    return true;
}

bool matcher::equalsat(int64_t c) const {
    const std::string& x = pat.bytes;
    for (size_t k = 0; k < x.size(); k++) {
        int t = byteat(c + int64_t(k));
        uint8_t q = uint8_t(x[k]);
        if (t < 0) return false;
        if (pat.foldcase && pat.folds[k] ? lower(uint8_t(t)) != lower(q) : t != q) return false;
    }
    return true;
}

bool matcher::matchat(int64_t c, bool flat, const char* b) {
    if (!(flat ? equalsflat(b) : equalsat(c))) return false;
    if (!isstart(c)) return false;
    // The match ends where a character ends (a pattern ending in a
    // two-byte character can be the front of a four-byte one).
    int64_t w = c;
    walk(w, c + pat.size());
    return w == c + pat.size();
}

int64_t matcher::candidate(const piece& s, int64_t a, int64_t b) const {
    if (a >= b) return -1;
    const std::string& x = pat.bytes;
    int64_t m = pat.size();
    const char* base = s.bytes;
    if (!pat.foldcase) {
        const void* f = memmem(base + a, size_t(b - a + m - 1), x.data(), size_t(m));
        return f ? static_cast<const char*>(f) - base : -1;
    }
    // A byte compared exactly, if there is one, is looked for; else the
    // first letter in either case.
    for (int64_t k = 0; k < m; k++) {
        if (pat.folds[size_t(k)]) continue;
        const void* f = memchr(base + a + k, x[size_t(k)], size_t(b - a));
        return f ? static_cast<const char*>(f) - base - k : -1;
    }
    uint8_t lo = lower(uint8_t(x[0])), up = uint8_t(lo - 32);
    const void* f1 = memchr(base + a, lo, size_t(b - a));
    const void* f2 = memchr(base + a, up, size_t(b - a));
    if (!f1 && !f2) return -1;
    const char* f = !f1   ? static_cast<const char*>(f2)
                    : !f2 ? static_cast<const char*>(f1)
                          : std::min(static_cast<const char*>(f1), static_cast<const char*>(f2));
    return f - base;
}

int64_t matcher::next(int64_t from, int64_t to) {
    int64_t m = pat.size();
    if (m == 0) return -1;
    to = std::min(to, total - m + 1);
    if (from < 0) from = 0;
    if (from >= to) return -1;
    if (walker > from) walker = syncbefore(from);
    for (const piece& s : parts) {
        if (s.end() <= from) continue;
        if (s.at >= to) break;
        // Candidates wholly inside the piece.
        int64_t a = std::max(from, s.at) - s.at;
        int64_t b = std::min(to, s.end() - m + 1) - s.at;
        while (a < b) {
            int64_t c = candidate(s, a, b);
            if (c < 0) break;
            if (matchat(s.at + c, true, s.bytes + c)) return s.at + c;
            a = c + 1;
        }
        // Candidates that run on into the next piece.
        for (int64_t c = std::max({from, s.end() - m + 1, s.at}); c < std::min(s.end(), to); c++)
            if (matchat(c, false, nullptr)) return c;
    }
    return -1;
}

}  // namespace

searchpattern::searchpattern(std::string b, bool fold) : bytes(std::move(b)), foldcase(fold) {
    folds.assign(bytes.size(), false);
    if (!fold) return;
    for (size_t j = 0; j < bytes.size();) {
        int32_t k = gbkcharbytes(bytes.data() + j, bytes.size() - j);
        if (k == 1 && isletter(uint8_t(bytes[j]))) folds[j] = true;
        j += size_t(k);
    }
}

bool searchable(std::string_view bytes) {
    for (size_t j = 0; j < bytes.size();) {
        if (bytes[j] == '\r' || bytes[j] == lf) return false;
        int32_t k = gbkcharbytes(bytes.data() + j, bytes.size() - j);
        if (gbklead(bytes[j]) && j + 1 >= bytes.size()) return false;
        if (k == 2 && uint8_t(bytes[j + 1]) < 0x40) return false;
        j += size_t(k);
    }
    return true;
}

int64_t findnext(const textreader& t, const searchpattern& p, int64_t from, int64_t to) {
    matcher mt(t, p);
    mt.startat(mt.syncbefore(from));
    return mt.next(from, to);
}

int64_t findprevious(const textreader& t, const searchpattern& p, int64_t before) {
    matcher mt(t, p);
    int64_t hi = std::min(before, t.size());
    while (hi > 0) {
        int64_t lo = mt.syncbefore(std::max<int64_t>(hi - backblock, 0));
        mt.startat(lo);
        int64_t last = -1;
        for (int64_t c = mt.next(lo, hi); c >= 0; c = mt.next(c + 1, hi)) last = c;
        if (last >= 0) return last;
        hi = lo;
    }
    return -1;
}

std::vector<int64_t> findall(const textreader& t, const searchpattern& p) {
    std::vector<int64_t> out;
    if (p.bytes.empty()) return out;
    matcher mt(t, p);
    mt.startat(0);
    for (int64_t c = mt.next(0, t.size()); c >= 0; c = mt.next(c + p.size(), t.size()))
        out.push_back(c);
    return out;
}
