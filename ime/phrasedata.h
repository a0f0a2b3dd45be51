// Pinyin phrase tables: constant data built into the program by
// tools/dictgen/phrasegen.py (see ime/phrasedata.cpp, which is generated; do
// not edit it).
//
//   phrasesyllables  the Pinyin syllables, alphabetically (strcmp order),
//                    1 to 6 lowercase letters, NUL-padded.
//   entries          words and single characters (1 to 8 GB2312 hanzi), each
//                    with one syllable per character and a frequency weight.
//                    Entry e is the characters [phrasestarts[e],
//                    phrasestarts[e + 1]): their syllable numbers in
//                    phrasesyllable, their GBK bytes (two per character) in
//                    phrasetext from byte 2 * phrasestarts[e].
//   order            by initials (the first letters of the syllables, as a
//                    string), then by weight, highest first; so the entries
//                    whose initials begin with given letters lie together.
#pragma once

#include <cstdint>

extern const int32_t phrasesyllablecount;
extern const char phrasesyllables[][8];  // phrasesyllablecount
extern const int32_t phrasecount;        // entries
extern const int32_t phrasestarts[];     // phrasecount + 1, rising
extern const uint16_t phrasesyllable[];  // phrasestarts[phrasecount]
extern const uint8_t phrasetext[];       // 2 * phrasestarts[phrasecount]
extern const int32_t phraseweights[];    // phrasecount, >= 0
