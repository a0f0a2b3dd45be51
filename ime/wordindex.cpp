#include "ime/wordindex.h"

#include <algorithm>
#include <vector>

#include "ime/dictdata.h"

int32_t wordindex::keyof(uint16_t ch) {
    int32_t lead = ch & 0xFF, trail = ch >> 8;
    if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE) return -1;
    return (lead - 0xA1) * 94 + (trail - 0xA1);
}

namespace {

// A two-byte GBK character (lead byte in the low byte) that has no key.
bool otherchar(uint16_t ch) {
    int32_t lead = ch & 0xFF, trail = ch >> 8;
    return wordindex::keyof(ch) < 0 && lead >= 0x81 && lead <= 0xFE && trail >= 0x40 &&
           trail <= 0xFE && trail != 0x7F;
}

// The first three letters of a code cell, the first in the high byte, so
// that the value orders codes as strings by those letters.
uint32_t head3(uint64_t code) {
    return uint32_t(((code & 0xFF) << 16) | (code & 0xFF00) | ((code >> 16) & 0xFF));
}

}  // namespace

wordindex::wordindex(const uint8_t* text, const int32_t* starts, const uint64_t* c, int32_t n)
    : firsts(new int32_t[wordindexkeys + 1]()),
      entries(new int32_t[n > 0 ? n : 1]),
      count(n),
      codes(c) {
    codesgrouped = true;
    for (int32_t w = 1; w < n; w++)
        if (head3(codes[w - 1]) > head3(codes[w])) codesgrouped = false;
    // Counting sort by first character, stable, so each group stays rising.
    auto charat = [&](int32_t w) {
        if (starts[w + 1] - starts[w] < 2) return uint16_t(0);
        const uint8_t* t = text + starts[w];
        return uint16_t(t[0] | (t[1] << 8));
    };
    auto keyat = [&](int32_t w) { return keyof(charat(w)); };
    for (int32_t w = 0; w < n; w++)
        if (int32_t q = keyat(w); q >= 0) firsts[q + 1]++;
    for (int32_t q = 0; q < wordindexkeys; q++) firsts[q + 1] += firsts[q];
    std::unique_ptr<int32_t[]> fill(new int32_t[wordindexkeys]);
    std::copy(firsts.get(), firsts.get() + wordindexkeys, fill.get());
    for (int32_t w = 0; w < n; w++)
        if (int32_t q = keyat(w); q >= 0) entries[fill[q]++] = w;
    // The other characters' entries, sorted stably by character.
    std::vector<int32_t> others;
    for (int32_t w = 0; w < n; w++)
        if (otherchar(charat(w))) others.push_back(w);
    std::stable_sort(others.begin(), others.end(),
                     [&](int32_t a, int32_t b) { return charat(a) < charat(b); });
    othercount = int32_t(others.size());
    otherchars.reset(new uint16_t[others.size() + 1]);
    otherentries.reset(new int32_t[others.size() + 1]);
    for (size_t i = 0; i < others.size(); i++) {
        otherchars[i] = charat(others[i]);
        otherentries[i] = others[i];
    }
}

void wordindex::after(uint16_t ch, int32_t from, const int32_t** begin, const int32_t** end) const {
    int32_t q = keyof(ch);
    const int32_t* b = entries.get();
    const int32_t* e = b;
    if (q >= 0) {
        b = entries.get() + firsts[q];
        e = entries.get() + firsts[q + 1];
    } else if (otherchar(ch)) {
        auto [lo, hi] = std::equal_range(otherchars.get(), otherchars.get() + othercount, ch);
        b = otherentries.get() + (lo - otherchars.get());
        e = otherentries.get() + (hi - otherchars.get());
    }
    *begin = std::lower_bound(b, e, from);
    *end = e;
}

void wordindex::coderange(uint64_t k, int32_t n, int32_t* lo, int32_t* hi) const {
    *lo = 0;
    *hi = count;
    if (!codesgrouped || n < 1) return;
    // The letters present among the first three, padded low and high.
    uint32_t low = head3(k), high = low;
    for (int32_t i = n; i < 3; i++) high |= 0xFFu << (8 * (2 - i));
    const uint64_t* b = codes;
    const uint64_t* e = codes + count;
    *lo = int32_t(std::partition_point(b, e, [&](uint64_t v) { return head3(v) < low; }) - b);
    *hi = int32_t(std::partition_point(b, e, [&](uint64_t v) { return head3(v) <= high; }) - b);
}

const wordindex& builtinwordindex() {
    static const wordindex index(wordtext, wordstarts, wordcodes, dictwordcount);
    return index;
}
