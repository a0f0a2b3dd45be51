/*
 * Converts the editor's GBK bytes into UTF-8 with two parallel tables of character starts, so that
 * editor positions, character numbers and UTF-8 offsets map to each other. read builds it all in
 * one pass from the left, and the accesstext methods then look things up in it. difference
 * compares the kept bytes of two readings, while wordaround and linearound widen a character
 * number to a range.
 */
#include "app/accesstext.h"

#include <algorithm>
#include <string_view>

#include "editor/encoding.h"
#include "font/gbk.h"

namespace {

constexpr char utf8replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The first code point of a UTF-8 character (0 for none).
uint32_t codepoint(const std::string& s, int32_t at) {
    if (at >= int32_t(s.size())) return 0;
    uint8_t b = uint8_t(s[at]);
    if (b < 0x80) return b;
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // Keeps the lead byte's payload: 5, 4 or 3 bits for n = 1, 2 or 3. For E9 A3 9E, n is 2 and
    // the value grows from 0x9 to 0x263 to 0x98DE.
    uint32_t cp = b & (0x3F >> n);
    for (int i = 1; i <= n && at + i < int32_t(s.size()); i++)
        cp = cp << 6 | (uint8_t(s[at + i]) & 0x3F);
    return cp;
}

// How a character takes part in words.
enum class wordclass { letter, ideograph, other };

wordclass classof(uint32_t cp) {
    if (cp < 0x80)
        return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') || cp == '_'
                   ? wordclass::letter
                   : wordclass::other;
    if ((cp >= 0x2E80 && cp <= 0x2FFF) || (cp >= 0x3040 && cp <= 0x9FFF) ||
        (cp >= 0xF900 && cp <= 0xFAFF))
        return wordclass::ideograph;
    // Punctuation and symbols: general punctuation, CJK punctuation, the
    // full-width forms' punctuation, the replacement character, box
    // drawing and other symbols.
    if ((cp >= 0x2000 && cp <= 0x2E7F) || (cp >= 0x3000 && cp <= 0x303F) ||
        (cp >= 0xFF00 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
        (cp >= 0xFF3B && cp <= 0xFF40) || (cp >= 0xFF5B && cp <= 0xFF65) || cp == 0xFFFD ||
        cp == 0xA0 || cp == 0xB7 || cp == 0xD7 || cp == 0xF7)
        return wordclass::other;
    // What no range above claims counts as a letter, such as accented Latin, Greek, Cyrillic and
    // the full-width letters and digits.
    return wordclass::letter;
}

}  // namespace

int32_t accesstext::characterat(int32_t p) const {
    if (p <= 0) return 0;
    // The first start beyond p, less one, is the character holding p. With starts 0, 1 and 3, p =
    // 2 gives character 1 and p = 3 gives 2, which is count().
    auto it = std::upper_bound(starts.begin(), starts.end(), p);
    return std::min(int32_t(it - starts.begin()) - 1, count());
}

int32_t accesstext::position(int32_t c) const {
    return starts[std::clamp(c, 0, count())];
}

std::string accesstext::slice(int32_t start, int32_t end) const {
    int32_t n = count();
    if (end < 0 || end > n) end = n;
    // Clamped against the settled end, so a start past it gives an empty string.
    start = std::clamp(start, 0, end);
    return utf8.substr(utf8at[start], utf8at[end] - utf8at[start]);
}

bool accesstext::linebreak(int32_t c) const {
    // A lone LF counts too, since read copies it as it is; a lone CR stays CR and is no break.
    return c >= 0 && c < count() && utf8[utf8at[c]] == '\n';
}

const std::string& accessreader::pair(uint8_t lead, uint8_t trail) {
    uint16_t key = uint16_t(lead << 8 | trail);
    auto it = pairs.find(key);
    if (it != pairs.end()) return it->second;
    char both[2] = {char(lead), char(trail)};
    std::string u = gbktoutf8({both, 2}, badbytes::replace);
    // Exactly one character, or the replacement.
    bool one = !u.empty() && uint8_t(u[0]) >= 0xC0 &&
               int32_t(u.size()) == (uint8_t(u[0]) >= 0xF0   ? 4
                                     : uint8_t(u[0]) >= 0xE0 ? 3
                                                             : 2);
    // The returned reference stays good while the map grows, since unordered_map does not move its
    // elements on a rehash.
    return pairs.emplace(key, one ? u : std::string(utf8replacement)).first->second;
}

accesstext accessreader::read(const char* text, int32_t length) {
    accesstext t;
    if (!text || length <= 0) return t;
    t.gbk.assign(text, size_t(length));
    t.starts.reserve(size_t(length) + 1);
    t.utf8at.reserve(size_t(length) + 1);
    t.utf8.reserve(size_t(length) + size_t(length) / 2);
    int32_t p = 0;
    while (p < length) {
        uint8_t b = uint8_t(text[p]);
        int32_t k = 1;
        // Tested before the lead byte, or the four bytes could be read as two pairs and count as
        // two characters.
        if (gbkfourbytes(text + p, size_t(length - p))) {
            t.utf8 += gbktoutf8({text + p, 4}, badbytes::replace);
            k = 4;
        } else if (gbklead(char(b)) && p + 1 < length) {
            t.utf8 += pair(b, uint8_t(text[p + 1]));
            k = 2;
        } else if (gbklead(char(b))) {
            t.utf8 += utf8replacement;
        } else if (b == '\r' && p + 1 < length && text[p + 1] == '\n') {
            t.utf8 += '\n';
            k = 2;
        } else {
            t.utf8 += char(b);
        }
        p += k;
        // Pushes the character's end, which is also the next one's start, so the closing entry is
        // in place whenever the loop stops.
        t.starts.push_back(p);
        t.utf8at.push_back(int32_t(t.utf8.size()));
    }
    return t;
}

textchange difference(const accesstext& before, const accesstext& after) {
    const std::string &a = before.gbk, &b = after.gbk;
    size_t n = std::min(a.size(), b.size());
    size_t same = std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin();
    if (same == a.size() && same == b.size()) return {};
    // Characters read from the left pair the same up to the first byte that
    // differs: the one it falls in (or the last one of a text that ends
    // there, when the other pairs it with that byte) is the first changed.
    int32_t at = std::min(before.characterat(int32_t(same)), after.characterat(int32_t(same)));
    // Whole characters alike at the ends, not reaching into the changed one.
    int32_t i = before.count(), j = after.count();
    auto bytesof = [](const accesstext& t, int32_t c) {
        return std::string_view(t.gbk).substr(t.starts[c], t.starts[c + 1] - t.starts[c]);
    };
    // The bound at keeps a repeated character from counting twice: from abc to abbc, same is 2,
    // the loop drops only the c, and the result is {2, 0, 1}.
    while (i > at && j > at && bytesof(before, i - 1) == bytesof(after, j - 1)) {
        i--;
        j--;
    }
    return {at, i - at, j - at};
}

void wordaround(const accesstext& t, int32_t c, int32_t& start, int32_t& end) {
    int32_t n = t.count();
    c = std::clamp(c, 0, n);
    start = end = c;
    if (c == n) return;
    auto kind = [&](int32_t i) { return classof(codepoint(t.utf8, t.utf8at[i])); };
    wordclass k = kind(c);
    end = c + 1;
    // An ideograph stands alone, while a run of spaces, punctuation and line breaks is gathered
    // below just as a run of letters is.
    if (k == wordclass::ideograph) return;
    while (start > 0 && kind(start - 1) == k) start--;
    while (end < n && kind(end) == k) end++;
}

void linearound(const accesstext& t, int32_t c, int32_t& start, int32_t& end) {
    int32_t n = t.count();
    c = std::clamp(c, 0, n);
    start = c;
    while (start > 0 && !t.linebreak(start - 1)) start--;
    end = c;
    while (end < n && !t.linebreak(end)) end++;
    // Takes in the break, so it belongs to the line it ends. For ab, a break and cd, character 2
    // gives 0 to 3 and character 4 gives 3 to 5.
    if (end < n) end++;
}
