// Indexes of the word tables, so that a letter typed need not scan all the
// entries: the entries grouped by their first character (word suggestions
// for a page of Pinyin candidates), and the range of entries whose code
// begins with given letters (Wubi lookup). Built once from the tables;
// read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>

// Keys: two-byte GB2312 characters, both bytes 0xA1 .. 0xFE.
constexpr int32_t wordindexkeys = 94 * 94;

struct wordindex {
    // Entries whose text begins with the character of key q are
    // entries[firsts[q]] .. entries[firsts[q + 1] - 1], rising. Entries that
    // begin with another two-byte GBK character are othercount entries of
    // otherentries, by that character (the value of otherchars at the same
    // place, ascending), each character's rising; those that begin with no
    // two-byte GBK character are left out.
    std::unique_ptr<int32_t[]> firsts;        // wordindexkeys + 1
    std::unique_ptr<int32_t[]> entries;       // at most count
    std::unique_ptr<uint16_t[]> otherchars;   // othercount
    std::unique_ptr<int32_t[]> otherentries;  // othercount
    int32_t othercount = 0;
    int32_t count = 0;                // entries of the word tables
    const uint64_t* codes = nullptr;  // the tables' code cells
    // True when the codes rise by their first three letters (compared as
    // strings), so that every prefix's entries lie together.
    bool codesgrouped = false;

    // The index of the word tables `text`, `starts`, `codes` with `count`
    // entries.
    wordindex(const uint8_t* text, const int32_t* starts, const uint64_t* codes, int32_t count);

    // Key of a character (lead byte in the low byte), or -1 for one that is
    // not a two-byte GB2312 character.
    static int32_t keyof(uint16_t ch);
    // The entries >= from that begin with ch, rising: [*begin, *end).
    void after(uint16_t ch, int32_t from, const int32_t** begin, const int32_t** end) const;
    // Entries [*lo, *hi) hold every entry whose code begins with the code
    // cell k of n letters (1 .. 7); all entries when the codes are not
    // grouped.
    void coderange(uint64_t k, int32_t n, int32_t* lo, int32_t* hi) const;
};

// The index of the built-in word tables (ime/dictdata.h), built on first use.
const wordindex& builtinwordindex();
