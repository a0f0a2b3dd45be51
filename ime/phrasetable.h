// A table of Pinyin entries (words or single characters with one syllable
// per character and a weight), ordered by initials: the built-in phrase
// tables (ime/phrasedata.h) or the words the user has picked. Syllables are
// numbers into phrasesyllables.
#pragma once

#include <cstdint>

constexpr int32_t phraselongest = 64;  // characters of the longest entry a table may hold

struct phrasetable {
    int32_t count = 0;
    const int32_t* starts = nullptr;      // count + 1, rising; in characters
    const uint16_t* syllables = nullptr;  // one per character
    const uint8_t* text = nullptr;        // GBK, two bytes per character
    const int32_t* weights = nullptr;     // count
    int32_t longest = 0;                  // characters of its longest entry, <= phraselongest

    int32_t length(int32_t e) const { return starts[e + 1] - starts[e]; }
    // The first letter of the syllable of character k of entry e.
    char initial(int32_t e, int32_t k) const;
    // Within [*lo, *hi), whose entries share their first d initials, the
    // entries that have more than d characters and whose initial d is c.
    void narrow(int32_t d, char c, int32_t* lo, int32_t* hi) const;
};

// The built-in phrase tables.
const phrasetable& builtinphrases();

// Syllable numbers: the number of the syllable spelt by the n letters at s,
// or -1; and the range [*lo, *hi) of the syllables that begin with them
// (empty when none does).
int32_t syllablenumber(const char* s, int32_t n);
void syllablerange(const char* s, int32_t n, int32_t* lo, int32_t* hi);
