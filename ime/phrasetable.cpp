#include "ime/phrasetable.h"

#include <cstring>

#include "ime/phrasedata.h"

char phrasetable::initial(int32_t e, int32_t k) const {
    return phrasesyllables[syllables[starts[e] + k]][0];
}

void phrasetable::narrow(int32_t d, char c, int32_t* lo, int32_t* hi) const {
    // Entries of exactly d characters sort first (key 0), then by initial d.
    auto key = [&](int32_t e) { return length(e) > d ? (unsigned char)initial(e, d) : 0; };
    unsigned char want = (unsigned char)c;
    int32_t a = *lo, b = *hi;
    while (a < b) {  // first entry with key >= want
        int32_t m = a + (b - a) / 2;
        if (key(m) < want)
            a = m + 1;
        else
            b = m;
    }
    int32_t first = a;
    b = *hi;
    while (a < b) {  // first entry with key > want
        int32_t m = a + (b - a) / 2;
        if (key(m) <= want)
            a = m + 1;
        else
            b = m;
    }
    *lo = first;
    *hi = a;
}

const phrasetable& builtinphrases() {
    static const phrasetable table = [] {
        phrasetable t{phrasecount, phrasestarts, phrasesyllable, phrasetext, phraseweights, 0};
        for (int32_t e = 0; e < t.count; e++)
            if (t.length(e) > t.longest) t.longest = t.length(e);
        if (t.longest > phraselongest) t.longest = phraselongest;
        return t;
    }();
    return table;
}

namespace {

// strncmp of the n letters at s with syllable i, the syllable cut to n letters.
int compareprefix(const char* s, int32_t n, int32_t i) {
    return strncmp(s, phrasesyllables[i], size_t(n));
}

}  // namespace

void syllablerange(const char* s, int32_t n, int32_t* lo, int32_t* hi) {
    int32_t a = 0, b = phrasesyllablecount;
    if (n <= 0 || n > 6) {
        *lo = *hi = 0;
        return;
    }
    while (a < b) {
        int32_t m = a + (b - a) / 2;
        if (compareprefix(s, n, m) > 0)
            a = m + 1;
        else
            b = m;
    }
    int32_t first = a;
    b = phrasesyllablecount;
    while (a < b) {
        int32_t m = a + (b - a) / 2;
        if (compareprefix(s, n, m) >= 0)
            a = m + 1;
        else
            b = m;
    }
    *lo = first;
    *hi = a;
}

int32_t syllablenumber(const char* s, int32_t n) {
    int32_t lo, hi;
    syllablerange(s, n, &lo, &hi);
    // The syllable equal to the letters sorts first among those they begin.
    if (lo < hi && phrasesyllables[lo][n] == 0) return lo;
    return -1;
}
