// Finding text: a matcher over the program's text (GBK, four-byte GB18030
// sequences, editor/editview.h's glossary) that matches whole characters
// only, with case folding of Latin letters as an option.
//
// The matcher reads the text through a `textreader`: the bytes as pieces of
// contiguous memory, in order, so that it works over one flat buffer as
// over a buffer in several pieces. A match starts at the first byte of a
// character and ends after the last byte of one: a search never matches a
// trail byte that looks like ASCII ('@', 'A', '[' ...), nor the trail byte of
// one character followed by the lead byte of the next.
//
// Character boundaries are found by walking from a known one: the start of
// the text, or the byte after a LF (a LF is never part of a two- or
// four-byte character in the editor's text, whose every lead byte has a
// proper trail).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Takes the piece of text [at, at + n) that starts at bytes; false stops.
using piecefn = std::function<bool(int64_t at, const char* bytes, size_t n)>;

struct textreader {
    virtual int64_t size() const = 0;
    // Calls take for the pieces that together cover [from, to), in order
    // (a piece may begin before from and end after to).
    virtual void pieces(int64_t from, int64_t to, const piecefn& take) const = 0;

  protected:
    ~textreader() = default;
};

// A text in one piece of memory.
struct flattext final : textreader {
    std::string_view bytes;
    explicit flattext(std::string_view b) : bytes(b) {}
    int64_t size() const override { return int64_t(bytes.size()); }
    void pieces(int64_t, int64_t, const piecefn& take) const override {
        take(0, bytes.data(), bytes.size());
    }
};

// What is searched for.
struct searchpattern {
    std::string bytes;      // whole characters, no line break
    bool foldcase = false;  // A-Z matches a-z
    // Per byte: a one-byte letter compared without case (foldcase only;
    // never a trail byte).
    std::vector<bool> folds;

    searchpattern() = default;
    searchpattern(std::string b, bool fold);
    int64_t size() const { return int64_t(bytes.size()); }
};

// Whether bytes are whole characters (a lead byte at the end is not), with
// no CR or LF: what a find or replace field may hold.
bool searchable(std::string_view bytes);

// The first match that starts in [from, to) (from a character start),
// or -1. Matches may end after to.
int64_t findnext(const textreader& t, const searchpattern& p, int64_t from, int64_t to);
// The last match that starts before `before`, or -1.
int64_t findprevious(const textreader& t, const searchpattern& p, int64_t before);
// The starts of the matches in [0, size), each after the end of the one
// before (they never overlap).
std::vector<int64_t> findall(const textreader& t, const searchpattern& p);
