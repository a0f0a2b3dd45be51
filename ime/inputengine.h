// The input method's engine: the composition and what it is looked up as,
// with no drawing (`pyinput` shows its candidates in the two digit selectors
// and forwards the keys to it).
//
// Glossary:
//   composition  the letters typed so far: in Pinyin one syllable's
//                beginning (at most 7 letters) or a phrase composition
//                (ime/pinyinengine.h, up to phraseletters letters and
//                apostrophes); in Wubi at most wubifullcode letters.
//   slots        the texts the lookups put under the digits 0 .. 9: digits
//                0 .. 5 (pagecandidates) Pinyin characters with their Wubi
//                hint or the Wubi entries of exactly the typed code, digits
//                6 .. 9 (wordsuggestions) the words that begin with a
//                character of the page or the Wubi entries whose code only
//                begins with the typed letters. Phrase compositions use the
//                phrase engine's candidates and pages instead (`phrases`).
//   page         six Pinyin characters in syllable-table order; the next
//                page writes the slots it fills, those beyond keep their
//                texts. Every page's start is remembered, so that the page
//                before shows again exactly what was on show.
//
// The learning store and the sentence model are handed in by whoever builds
// the engine; the dictionary tables are the built-in ones (ime/dictdata.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ime/phraselearning.h"
#include "ime/pinyinengine.h"
#include "ime/pinyinmodel.h"
#include "ime/wordindex.h"

// Composition capacities.
constexpr int32_t compositionbytes = 200;  // `composition`, NUL included
constexpr int32_t phraseletters = 120;     // longest phrase composition, apostrophes included
// Letters of a full Wubi code, the longest there is: a Wubi composition
// holds at most these, and the letter after them starts the next one.
constexpr int32_t wubifullcode = 4;
constexpr int32_t pagecandidates = 6;   // slots of the characters (digits 0 .. 5)
constexpr int32_t wordsuggestions = 4;  // slots of the words (digits 6 .. 9)
constexpr int32_t candidateslots = pagecandidates + wordsuggestions;
constexpr int32_t pinyinhintbytes = 5;  // Wubi hint after a Pinyin candidate, space-padded
// Letters a code cell holds (ime/dictdata.h).
constexpr int32_t maxcodeletters = 7;

struct inputengine {
    // The dictionary tables (ime/dictdata.h).
    const uint8_t (*charlist)[2];
    int32_t charcount;
    const uint64_t* pinyincodes;
    const uint64_t* wubicodes;
    const int32_t* pinyinchar;
    const int32_t* wubichar;
    const uint8_t* wordtext;
    int32_t wordcount;
    const int32_t* wordstarts;
    const uint64_t* wordcodes;
    // The word tables grouped by first character: built on the first word
    // lookup (see wordsbyfirst), so start-up neither builds it nor reads
    // the word tables.
    const wordindex* words = nullptr;

    char composition[compositionbytes] = {};
    // What the lookups put under each digit (see the glossary); empty: none.
    std::string slots[candidateslots];
    int32_t pageposition = 0;  // pinyincodes entry where the next page's scan begins
    int32_t wordposition = 0;  // word entry where the next word scan begins
    int32_t ringindex = 0;     // candidatechars slot compared first, 0 .. 5
    // The character (lead byte in the low byte) a Pinyin page put into each
    // character slot; a slot keeps it until a later page writes that slot.
    uint16_t candidatechars[pagecandidates] = {};
    // Start positions of the Pinyin pages shown for the composition, oldest
    // first: strictly rising values in [0, charcount], so charcount + 1
    // entries always suffice.
    std::unique_ptr<int32_t[]> pagestarts;
    int32_t pagecount = 0;
    // The last lookup was of a phrase composition: its candidates are the
    // phrase engine's.
    bool phrasing = false;
    // The phrase compositions' candidates, pages and learning.
    pinyinengine phrases;

    // Learning kept in the store `learning` gives (asked each time, so that
    // whoever owns it may replace it), sentences from `model` (null: the
    // phrase builder alone), only characters `drawable` accepts (none
    // given: all).
    inputengine(std::function<phraselearning&()> learning, pinyinmodel* model,
                std::function<bool(uint16_t)> drawable = {});
    inputengine(const inputengine&) = delete;
    inputengine& operator=(const inputengine&) = delete;

    // Letters in the composition.
    int32_t length() const;
    // The composition as a code cell (its first maxcodeletters letters).
    uint64_t code() const;
    // The full Wubi code of the charlist entry ci.
    uint64_t wubicodeof(int32_t ci) const;

    // Empties the composition and the slots, back to the first page.
    void clear();
    // Empties the slots, back to the first page with no page history.
    void restartpages();
    // The letter (or apostrophe) c after the composition, which must have
    // room for it; the slots emptied, the word scan from the start.
    void append(char c);
    // The composition without its last letter; the slots emptied.
    void erase();
    // Whether the composition takes no more letters in Wubi (`wubi`) or
    // Pinyin.
    bool full(bool wubi) const;

    // Looks the composition up (Wubi codes, a phrase composition's
    // candidates, or a syllable's page and word suggestions). True when it
    // is a full Wubi code with exactly one entry, which goes at once.
    bool lookup(bool wubi);
    // The next page, or the page before, of what the last lookup found.
    void nextpage();
    void previouspage();
    // One more pick of phrase candidate i (learnt). When it covered only the
    // start of the composition, its letters go and the rest is looked up
    // (true); false when it covered all of it (or there is no such
    // candidate).
    bool pickphrase(int32_t i);
    // What the user should be told after a phrase lookup, once (UTF-8):
    // what the learning store said on its first reading, and why the
    // sentence model is not in use; empty when there is nothing to tell.
    std::string takelearningnotice();
    std::string takemodelnotice();

    // True when the Pinyin composition is a phrase composition: it holds an
    // apostrophe, or two letters or more that begin no syllable.
    bool phrasecomposition() const;

    // The lookups one by one.
    // The next six characters whose syllable begins with the composition,
    // from pageposition on, into slots 0 .. 5 (slots beyond the matches
    // keep what they held); each with its Wubi code as a hint.
    void pinyinpage();
    // The Pinyin page before the one on show; on the first page, the first
    // page. "," forgets the page on show and scans its predecessor again
    // from its start (a page past the end writes no slot). With at most
    // one page remembered it shows the first page afresh.
    void previouspinyinpage();
    // Up to four words from wordposition on that begin with one of
    // candidatechars, into slots 6 .. 9 (in table order); after it
    // wordposition is one past the last word placed, or wordcount. Looks
    // the characters up in `words`.
    void wordpage();
    // `words`, built first if need be.
    const wordindex& wordsbyfirst();
    // The same by a scan of every entry from wordposition on, comparing
    // each entry's first character with the slots in ring order from
    // ringindex; same result and state.
    void wordpagescan();
    // Entries whose code is exactly the composition into slots 0 .. 5,
    // those whose code only begins with it into slots 6 .. 9 (each in table
    // order). True when the composition is a full four-letter code with
    // exactly one entry. Looks only at the range of entries `words` gives
    // for the composition's letters.
    bool wubilookup();
    // The same by a scan of every entry.
    bool wubilookupscan();
    // The candidates of the phrase composition, first page on show.
    void phraselookup();

  private:
    std::function<phraselearning&()> learning;
    std::string learningnotice, modelnotice;

    // The page scan of pinyinpage from pageposition, without history.
    void scanpage();
    // wubilookup over the entries [lo, hi).
    bool wubilookupover(int32_t lo, int32_t hi);
};
