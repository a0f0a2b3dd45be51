// GBK text: conversions to and from UTF-8 (code page 936, through iconv),
// and the walk over its characters.
#pragma once

#include <cstdint>
#include <string>

// UTF-8 to GBK; characters GBK lacks, and bytes that are not UTF-8, are
// dropped.
std::string utf8togbk(const std::string& utf8);
// GBK to UTF-8; a byte that starts no GBK character (a lone lead byte, for
// instance) is dropped.
std::string gbktoutf8(const std::string& gbk);

// Whether a byte starts a two-byte character (its high bit is set).
inline bool gbklead(char b) {
    return uint8_t(b) >= 0x80;
}

// Calls each(at, wide) for every character of the zero-terminated text, in
// order: at points at its first byte, wide is true for a two-byte one. A
// lead byte just before the terminating zero is the last character (wide).
// each may return false to stop the walk. A null text has no characters.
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
            p += 2;
        }
    }
}
