// The editor's text: GBK bytes in the editor form with one attribute byte
// each, kept in blocks of at most `textblockbytes`, so that an edit
// anywhere moves the bytes of one block and renumbers the blocks after it.
// It knows nothing of display lines or drawing: insert and remove are its
// only edits, settext replaces the whole text.
//
// Glossary:
//   position   an index into the text, 0 .. size() (size() is the end).
//   character  one byte below 0x80, a four-byte GB18030 sequence, or a byte
//              with the high bit set and the byte after it, whatever that
//              byte is; its first byte is marked attrlead, the others
//              attrtrail. A lead byte standing last pairs with the end: the
//              attribute at size() is then attrtrail.
//   span       the bytes and attributes of one block, contiguous in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "font/gbk.h"

// Bytes of text the editor holds at most: positions are int32_t, and twice
// this still fits one.
constexpr int32_t maxtext = 1 << 30;
// Bytes of a block when the text is set; an edit splits a block that grows
// past it and merges one that shrinks below a quarter of it.
constexpr int32_t textblockbytes = 1 << 16;

// Attribute bits, one byte per text byte.
constexpr uint8_t attrlead = 0x04;   // first byte of a two- or four-byte character
constexpr uint8_t attrtrail = 0x08;  // a later byte of a two- or four-byte character
constexpr uint8_t attrtab = 0x10;
constexpr uint8_t attrlf = 0x20;

// The text's size and two polynomial hashes of its bytes (modulo 2^61 - 1
// and modulo 2^64): equal texts have equal fingerprints, and two different
// texts of one size share one only by a chance coincidence of both.
struct textfingerprint {
    int64_t size = 0;
    uint64_t a = 0, b = 0;
    bool operator==(const textfingerprint&) const = default;
};

// Where the text changed since the last takechange: the bytes from `from`
// up to the last `tail` bytes may differ (in content or attributes) from
// those of the text as it was then, of oldsize bytes; the last tail bytes
// are the same bytes with the same attributes.
struct bufferchange {
    bool any = false;
    int32_t from = 0;
    int32_t tail = 0;
    int32_t oldsize = 0;
};

class textbuffer {
  public:
    struct span {
        int32_t at = 0;  // position of bytes[0]
        int32_t n = 0;
        const char* bytes = nullptr;
        const uint8_t* attrs = nullptr;
    };

    textbuffer();

    int32_t size() const { return total; }
    // The byte at p; 0 outside [0, size()).
    char at(int32_t p) const;
    char operator[](int32_t p) const { return at(p); }
    // The attribute of the byte at p (at size(): attrtrail after a lone
    // lead byte); 0 outside.
    uint8_t attr(int32_t p) const;
    bool lead(int32_t p) const { return attr(p) & attrlead; }
    bool trail(int32_t p) const { return attr(p) & attrtrail; }
    // Copies the n bytes at p (within the text) to out.
    void copyout(int32_t p, int32_t n, char* out) const;
    std::string slice(int32_t start, int32_t end) const;
    std::string str() const { return slice(0, total); }
    bool equals(const char* s, size_t n) const;
    // The span that holds position p (0 <= p < size()); an empty one
    // outside.
    span spanat(int32_t p) const;
    // Calls f(span) for the pieces of [start, end) in order, each cut to the
    // range, while f returns true; forspansback from the end backwards.
    template <class F>
    void forspans(int32_t start, int32_t end, F&& f) const {
        start = start < 0 ? 0 : start;
        end = end > total ? total : end;
        for (int32_t p = start; p < end;) {
            span s = cut(spanat(p), p, end);
            if (!f(s)) return;
            p = s.at + s.n;
        }
    }
    template <class F>
    void forspansback(int32_t start, int32_t end, F&& f) const {
        start = start < 0 ? 0 : start;
        end = end > total ? total : end;
        for (int32_t p = end; p > start;) {
            span s = cut(spanat(p - 1), start, p);
            if (!f(s)) return;
            p = s.at;
        }
    }
    // Line feeds in [0, p).
    int32_t linebreaksbefore(int32_t p) const;

    // The edits. insert puts s[0, n) in at p (clamped to the text); false,
    // the text unchanged, when it would pass the capacity or memory runs
    // out. remove takes out [start, end) (clamped). settext replaces the
    // whole text; false, the text unchanged, without room.
    bool insert(int32_t p, const char* s, int32_t n);
    void remove(int32_t start, int32_t end);
    bool settext(const char* s, size_t n);
    bool settext(const std::string& s) { return settext(s.data(), s.size()); }

    // Bytes the text may hold: maxtext, or fewer (tests fill a small one).
    int32_t capacity() const { return limit; }
    void setcapacity(int32_t n) { limit = n < 0 ? 0 : n > maxtext ? maxtext : n; }

    // Counts the edits.
    uint64_t generation() const { return edits; }
    textfingerprint fingerprint() const;
    // The change since the last call, which starts the next.
    bufferchange takechange();
    // Bytes the buffer holds in memory, its bookkeeping included.
    size_t memoryuse() const;

  private:
    struct block {
        std::string bytes;
        std::vector<uint8_t> attrs;
        // Cached, recomputed when stale.
        mutable bool hashed = false, counted = false;
        mutable uint64_t ha = 0, hb = 0, pa = 1, pb = 1;  // hashes and base powers
        mutable int32_t lfs = 0;
        int32_t size() const { return int32_t(bytes.size()); }
        void touch() { hashed = counted = false; }
    };
    std::vector<block> blocks;
    // starts[k]: position of block k's first byte; starts.back() == total.
    std::vector<int32_t> starts;
    int32_t total = 0;
    int32_t limit = maxtext;
    uint64_t edits = 0;
    bufferchange pending;
    // The block last looked up (sequential reads find it first).
    mutable size_t lastblock = 0;

    static span cut(span s, int32_t lo, int32_t hi);
    // The block that holds p (the last for p == total; blocks not empty).
    size_t blockof(int32_t p) const;
    void renumber(size_t from);
    // Merges block k with a neighbour while either is small.
    void tidy(size_t k);
    // Attributes again from the character holding from - 3 on, up to the
    // first character start at or after reach that was one before; returns
    // where that walk stopped.
    int32_t fixattrs(int32_t from, int32_t reach);
    void setattr(int32_t p, uint8_t a);
    void noteedit(int32_t start, int32_t end, int32_t inserted, int32_t reached);
};

// Reads a text byte by byte, a span at a time: faster than at() for a walk.
class bytereader {
  public:
    explicit bytereader(const textbuffer& t) : text(&t) {}
    char at(int32_t p) {
        if (uint32_t(p - s.at) >= uint32_t(s.n) && !fetch(p)) return 0;
        return s.bytes[p - s.at];
    }
    uint8_t attr(int32_t p) {
        if (uint32_t(p - s.at) >= uint32_t(s.n) && !fetch(p)) return text->attr(p);
        return s.attrs[p - s.at];
    }

  private:
    const textbuffer* text;
    textbuffer::span s;
    bool fetch(int32_t p) {
        s = text->spanat(p);
        return s.n > 0;
    }
};

// The attributes of the character that starts at t[0], n bytes left (at
// least 1): written to a[0 .. k) and k returned, k its bytes (a lead byte
// standing last counts 2, its second attribute not written).
inline int32_t characterattrs(const char* t, int32_t n, uint8_t* a) {
    uint8_t b = uint8_t(t[0]);
    if (b < 0x80) {
        a[0] = b == '\n' ? attrlf : b == '\t' ? attrtab : 0;
        return 1;
    }
    int32_t k = gbkfourbytes(t, size_t(n)) ? 4 : 2;
    a[0] = attrlead;
    for (int32_t q = 1; q < k && q < n; q++) a[q] = attrtrail;
    return k;
}
