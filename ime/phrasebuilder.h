// Candidates for a Pinyin phrase composition: letters (and apostrophes,
// which force a split) read as syllables in every way they allow, words of
// the phrase tables laid over them, and the best sentence: the cheapest path
// over that word lattice, each word costing by its frequency.
//
// Glossary:
//   segment   letters read as one syllable: the whole syllable (zhong), an
//             initial standing for every syllable it begins (z, zh, g) where
//             no whole syllable begins, or, at the end of the composition,
//             the beginning of a syllable still being typed (shij -> jie).
//   edge      one entry of a table laid over consecutive segments: from a
//             position of the composition to the position after it.
//   sentence  the cheapest chain of edges from the start to the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ime/phrasetable.h"

constexpr int32_t phrasemaxchars = 8;         // longest entry of a table, characters
constexpr int32_t phrasecandidatelimit = 60;  // candidates offered for one composition

struct phrasecandidate {
    std::string text;                 // GBK
    std::vector<uint16_t> syllables;  // one per character
    int32_t consumed = 0;  // bytes of the composition it covers (apostrophe after it included)
    double cost = 0;
};

// The candidates for the n bytes at s (lowercase letters and apostrophes):
// first the sentence covering all of them (when one exists), then the entries
// that match from the start, those covering more letters first, cheaper first
// among equals; no text twice; at most `limit`. The tables are searched
// alike (the built-in one and the learned words).
std::vector<phrasecandidate> phrasecandidates(const char* s, int32_t n,
                                              const std::vector<const phrasetable*>& tables,
                                              int32_t limit = phrasecandidatelimit);

// Cost of an entry of weight w: the rarer, the dearer.
double phrasecost(int32_t w);
