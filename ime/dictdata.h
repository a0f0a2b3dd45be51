// Dictionary tables of the input method: constant data built into the program
// by tools/dictgen (see ime/dictdata.cpp, which is generated; do not edit it).
//
// Glossary:
//   code cell  a Pinyin syllable or a Wubi code as 1 to 7 lowercase ASCII
//              letters from byte 0 on, the rest of the 8 bytes zero, read as a
//              little-endian uint64 (first letter = lowest byte). Sorting and
//              comparing use that integer value.
//   character  a two-byte GB2312 hanzi (lead byte 0xB0..0xF7) or a further
//              GBK hanzi that the stroke font draws (font/fontdataext.h),
//              stored lead byte first; a further hanzi's trail byte may be
//              below 0x80.
//
// Character tables (dictcharcount data entries 0 <= i < dictcharcount, then one
// all-zero end entry):
//   charlist     one entry per (character, reading), ordered by syllable
//                alphabetically, within a syllable the GB2312 hanzi first and
//                the more common character first among each; a character with
//                several readings occurs once for each.
//   pinyincodes  the syllable of one charlist entry; ascending, entries of one
//                syllable consecutive and in charlist order.
//   pinyinchar   the charlist index of the pinyincodes entry with the same
//                number; a permutation of 0..dictcharcount-1.
//   wubicodes    the full (longest) Wubi 86 code of one charlist entry;
//                ascending, equal codes in charlist order.
//   wubichar     the charlist index of the wubicodes entry with the same
//                number; a permutation of 0..dictcharcount-1.
//
// Word tables (dictwordcount entries 0 <= w < dictwordcount): Wubi 86 entries of
// 1 to 9 GB2312 hanzi or of one further hanzi, sorted by the first three letters
// of the code; entries that share those letters come in the order they are
// offered (GB2312 first, the most common first among each).
//   wordcodes    the Wubi code of entry w.
//   wordstarts   entry w is the bytes [wordstarts[w], wordstarts[w + 1]) of
//                wordtext; strictly rising, wordstarts[0] = 0 and
//                wordstarts[dictwordcount] = length of wordtext.
//   wordtext     the entries' GBK text back to back, without separators.
#pragma once

#include <cstdint>

extern const int32_t dictcharcount;   // data entries of the character tables
extern const uint8_t charlist[][2];   // dictcharcount + 1 entries, GBK lead byte first; last {0,0}
extern const uint64_t pinyincodes[];  // dictcharcount + 1
extern const int32_t pinyinchar[];    // dictcharcount + 1
extern const uint64_t wubicodes[];    // dictcharcount + 1
extern const int32_t wubichar[];      // dictcharcount + 1
extern const int32_t dictwordcount;   // entries of the word tables
extern const uint64_t wordcodes[];    // dictwordcount
extern const int32_t wordstarts[];    // dictwordcount + 1
extern const uint8_t wordtext[];      // wordstarts[dictwordcount] bytes
