// The program's text: GBK bytes, where a character GBK cannot hold is its
// GB18030 four-byte sequence. Conversions to and from UTF-8 (and UTF-16),
// through iconv's GB18030, and the walk over the characters.
//
// Glossary:
//   one-byte character   a byte below 0x80.
//   two-byte character   a lead byte (high bit set) and the byte after it;
//                        exactly GBK, as the font knows it.
//   four-byte character  b1 0x81..0xFE, b2 '0'..'9', b3 0x81..0xFE,
//                        b4 '0'..'9': GB18030's form of a character outside
//                        GBK (©, ß, an emoji). The font has no glyph for it;
//                        it takes a full cell, like a hanzi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a conversion makes of bytes that are no character of its source.
enum class badbytes : uint8_t { drop, replace };

// "□": what stands for bytes that are no character (badbytes::replace).
constexpr char replacementgbk[] = "\xA1\xF5";
// The full-width space as the input method types it. GB18030 reads it as a
// private-use character; outside the program it is U+3000.
constexpr unsigned char fullwidthspacelead = 0xA3, fullwidthspacetrail = 0xA0;

// UTF-8 as the program's text: GBK characters as GBK, every other one as
// its four-byte sequence. Bytes that are not UTF-8 (and U+E5E5, which
// would read back as the full-width space) are dropped or become
// replacementgbk, counted in *replaced.
std::string utf8togbk(std::string_view utf8, badbytes bad, int32_t* replaced = nullptr);
// The program's text as UTF-8, character by character as forgbkchars
// walks it (a two-byte one that is no GBK code, or a four-byte one that
// GB18030 does not assign, is bad). Bad characters are dropped or become
// U+FFFD. Line breaks pass unchanged.
std::string gbktoutf8(std::string_view gbk, badbytes bad);
// How many stretches of bytes that are not UTF-8 s holds.
int32_t invalidutf8(std::string_view s);
// Whether s is UTF-8 through and through (no overlong form, surrogate or
// code point past U+10FFFF, nothing cut off at the end): invalidutf8(s) == 0,
// found without converting.
bool validutf8(std::string_view s);
// UTF-16 (either byte order) as the program's text, as utf8togbk does it:
// a unit that is no character counts as bytes that are not UTF-8.
std::string utf16togbk(std::string_view utf16, bool littleendian, badbytes bad,
                       int32_t* replaced = nullptr);
// UTF-8 as UTF-16; bytes that are not UTF-8 are dropped.
std::string utf8toutf16(std::string_view utf8, bool littleendian);

// Whether a byte starts a two- or four-byte character (its high bit is set).
inline bool gbklead(char b) {
    return uint8_t(b) >= 0x80;
}

// Whether p starts a four-byte character. Reads p[1..3] only while they
// can belong to one, so a zero terminator (or a smaller `left`) stops it.
inline bool gbkfourbytes(const char* p, size_t left = 4) {
    auto lead = [](char b) { return uint8_t(b) >= 0x81 && uint8_t(b) <= 0xFE; };
    auto digit = [](char b) { return b >= '0' && b <= '9'; };
    return left >= 4 && lead(p[0]) && digit(p[1]) && lead(p[2]) && digit(p[3]);
}

// Bytes of the character that starts at p, with `left` bytes (at least
// one) from p to the end: 4 for a four-byte one, 2 for a lead byte with a
// byte after it (whatever that byte is), else 1.
inline int32_t gbkcharbytes(const char* p, size_t left) {
    if (!gbklead(*p) || left < 2) return 1;
    return gbkfourbytes(p, left) ? 4 : 2;
}

// Calls each(at, wide) for every character of the zero-terminated text, in
// order: at points at its first byte, wide is true for a two- or four-byte
// one (a full cell). A lead byte just before the terminating zero is the
// last character (wide). each may return false to stop the walk. A null
// text has no characters.
template <class fn>
void forgbkchars(const char* text, fn each) {
    if (!text) return;
    for (const char* p = text; *p;) {
        bool wide = gbklead(*p);
        if (!each(p, wide)) return;
        if (!wide) {
            p++;
        } else if (!p[1]) {
            return;
        } else {
            p += gbkfourbytes(p) ? 4 : 2;
        }
    }
}
