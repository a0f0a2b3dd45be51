// The input method: the input line, which sees every click and typed
// character before the rest of the program and turns lowercase letters into
// Chinese text.
//
// Glossary:
//   mode         0 English ("英文"): characters pass on; 1 Pinyin ("拼音");
//                2 Wubi ("五笔"): lowercase letters are composed; 3 the
//                desktop's own input method ("系统", only where the
//                desktop offers one): characters pass on as typed, and
//                the desktop composes (its preedit is shown in the line).
//   composition  the letters typed so far (in Pinyin mode 7 for one
//                syllable, more for a phrase composition; at most 4 in Wubi
//                mode), read as a code cell (ime/dictdata.h) to look up.
//                A character it cannot take (punctuation, a capital, a
//                letter past the longest composition) commits it first:
//                its first candidate on show, else its letters as typed.
//                Enter commits the letters as typed.
//   candidates   what the two digit selectors offer for the composition:
//                selector1 (digits 0 .. 5) single characters with their Wubi
//                code in Pinyin mode, entries of exactly the typed code in
//                Wubi mode; selector2 (6 .. 9) words that begin with a
//                character of the Pinyin page, or entries whose code only
//                begins with the typed letters.
//   page         six Pinyin candidates in syllable-table order; "." shows
//                the next page, "," the one before.
//   full width   printable ASCII passed on as its two-byte GB2312 form.
//   Chinese punctuation
//                in Pinyin and Wubi mode (and in English mode with full
//                width) punctuation passed on as its Chinese form: 。，《》
//                【】、 “” ‘’ and the full-width forms of the others. A
//                switch of its own: 。 and ， come with half-width letters.
//   temporary English
//                a capital letter typed in Pinyin or Wubi mode starts a
//                composition of characters as typed; Space or Enter commits
//                them as they are and Chinese composing goes on.
//   phrase composition
//                a Pinyin composition that is not the beginning of one
//                syllable (nihao, zhongg, an apostrophe typed: xi'an), of
//                up to 120 letters and apostrophes. Its candidates
//                (ime/pinyinengine.h) fill digits 0 .. 9, ten a page: the
//                sentence, then the words from its start. A pick that
//                covers only the start of it commits that part and keeps
//                composing the rest. Picks are learnt (ime/phraselearning.h).
//
// Everything it does not keep goes to the canvas window's `onevent`; what it
// composes goes there as evchar events, one per GBK byte, sign-widened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ime/digiselview.h"
#include "ime/phraselearning.h"
#include "ime/pinyinengine.h"
#include "ime/pinyinmodel.h"
#include "ime/wordindex.h"
#include "views/myview.h"

// Input line capacities and geometry.
constexpr int32_t compositionbytes = 200;  // `composition`, NUL included
constexpr int32_t phraseletters = 120;     // longest phrase composition, apostrophes included
// Letters of a full Wubi code, the longest there is: a Wubi composition
// holds at most these, and the letter after them starts the next one.
constexpr int32_t wubifullcode = 4;
constexpr int32_t pagecandidates = 6;    // slots of selector1 (digits 0 .. 5)
constexpr int32_t wordsuggestions = 4;   // slots of selector2 (digits 6 .. 9)
constexpr int32_t pinyinhintbytes = 5;   // Wubi hint after a Pinyin candidate, space-padded
constexpr int32_t inputunit = 50;        // character size of the line's own texts, pixels
constexpr int32_t inputtextheight = 50;  // pixels

constexpr int32_t modeenglish = 0;
constexpr int32_t modepinyin = 1;
constexpr int32_t modewubi = 2;
constexpr int32_t modesystem = 3;

struct pyinput final : amyview {
    int32_t unit = inputunit;  // set by draw to selector1's left edge / 10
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
    int32_t pageposition = 0;  // pinyincodes entry where the next page's scan begins
    int32_t wordposition = 0;  // word entry where the next word scan begins
    int32_t ringindex = 0;     // candidatechars slot compared first, 0 .. 5
    // The character (lead byte in the low byte) a Pinyin page put into each
    // slot of selector1; a slot keeps it until a later page writes that slot.
    uint16_t candidatechars[pagecandidates] = {};
    bool fullwidth = true;
    bool chinesepunctuation = true;
    int32_t mode = modewubi;
    // The Chinese mode (Pinyin or Wubi) right Shift comes back to from
    // English.
    int32_t lastchinese = modewubi;
    // The composition holds characters as typed (temporary English).
    bool tempenglish = false;
    // Whether the desktop has an input method of its own: only then does
    // the cycle of modes take in modesystem.
    bool systemoffered = false;
    // In modesystem, what the desktop's input method is composing (GBK),
    // shown where the composition is.
    std::string preedit;
    // True while the selectors hold candidates for the current composition.
    bool candidatesshown = false;
    // On: the sentence of a phrase composition, selector1's first
    // candidate, keeps wider cells than the rest of its line where the line
    // is too long for full cells (digiselview::widefirst), so that a long
    // sentence can be read before it is committed.
    bool widesentence = false;
    // Quote toggles: true while the next quotation mark opens.
    bool doublequoteopens = true;
    // Where the typed bytes stand in a two- or four-byte character: 0 at no
    // character, 1 after its lead byte, 2 after a lead and a digit, 3 after
    // a four-byte character's third byte. Bytes after a lead go on as they
    // are: a digit there picks nothing and is never widened.
    int32_t charstep = 0;
    bool singlequoteopens = true;
    digiselview selector1{0, 5};
    digiselview selector2{6, 9};

    // Start positions of the Pinyin pages shown for the composition, oldest
    // first: strictly rising values in [0, charcount], so charcount + 1
    // entries always suffice.
    std::unique_ptr<int32_t[]> pagestarts;
    int32_t pagecount = 0;

    // Phrase compositions: whether their candidates are on show and which
    // of the engine's candidates each digit holds (-1 none).
    bool phraseshown = false;
    int32_t phraseslots[phrasepageslots] = {};
    // The words and sentences picked before (read on the first phrase
    // composition): the store of whoever builds the program, never null.
    phraselearning* learning;
    // The sentence model, loaded from when Pinyin is first used (on a
    // thread of the host's), and the engine of phrase compositions over it.
    std::unique_ptr<pinyinmodel> model;
    std::unique_ptr<pinyinengine> engine;

    // The input line of the program w over `line` (its right edge is the
    // width W), selectors laid out as inputlayout does across it, over the
    // same rows; picks learnt in `learnt`, which outlives the input method.
    pyinput(program* w, const viewport& line, phraselearning* learnt);
    ~pyinput() = default;
    pyinput(const pyinput&) = delete;
    pyinput& operator=(const pyinput&) = delete;

    // Lays the line out for the width M = port.right: selector1 over x
    // [M/5, M/5 + (M - M/5)/2 - 1], selector2 from there to M; the line and
    // both selectors over rows top .. bottom; unit 50, cell width 25.
    void inputlayout(int32_t top, int32_t bottom);

    // Clicks (evclick), characters (evchar), the right Shift key's first
    // press (evkey, a = 16, b = 0x36, d < 0 with Ctrl held) and the Enter
    // key (evkey, a = 13). True for what it keeps, else the canvas window's
    // answer for what it passes on.
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    // Clears the line and draws the selectors, the mode, "全角"/"半角" and
    // the composition.
    void draw() override;

    // Switches to mode m (0 .. 2): an open composition goes in first as
    // its typed letters. Draws.
    void setmode(int32_t m);

    // Steps of the engine.
    // Empties the composition and both selectors, back to the first page;
    // draws.
    void clearcomposition();
    // The event to selector1, then selector2; empties the composition when
    // no candidates are left on show; passes on what neither claims.
    bool offer(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // To the canvas window, printable ASCII characters in full width while
    // `fullwidth` is on.
    bool pass(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // The next six characters whose syllable begins with the composition,
    // from pageposition on, into selector1 slots 0 .. 5 (slots beyond the
    // matches keep what they held); each with its Wubi code as a hint.
    void pinyinpage();
    // The page before the one on show; on the first page, the first page.
    // Every page's start is remembered in pagestarts: "," forgets the page
    // on show and scans its predecessor again from its start, so that ","
    // after "." shows again what was on show (a short last page included:
    // a page past the end writes no slot). With at most one page
    // remembered (the first page, or Wubi candidates) it shows the first
    // page afresh.
    void previouspage();
    // Up to four words from wordposition on that begin with one of
    // candidatechars, into selector2 slots 6 .. 9 (in table order); after
    // it wordposition is one past the last word placed, or wordcount.
    // Looks the characters up in `words`.
    void wordpage();
    // `words`, built first if need be.
    const wordindex& wordsbyfirst();
    // The same by a scan of every entry from wordposition on, comparing
    // each entry's first character with the slots in ring order from
    // ringindex; same result and state.
    void wordpagescan();
    // Entries whose code is exactly the composition into selector1, those
    // whose code only begins with it into selector2 (each in table order,
    // up to the selector's last slot). True when the composition is a full
    // four-letter code with exactly one entry. Looks only at the range of
    // entries `words` gives for the composition's letters.
    bool wubilookup();
    // The same by a scan of every entry.
    bool wubilookupscan();

    // True in Pinyin mode when the composition is a phrase composition: it
    // holds an apostrophe, or two letters or more that begin no syllable.
    bool phrasecomposition() const;
    // The candidates of the phrase composition, first page on show.
    void phraselookup();
    // The engine's page of phrase candidates into both selectors.
    void showphrases();

    // Letters in the composition.
    int32_t compositionlength() const;
    // The composition as a code cell, and the mask keeping its letters.
    uint64_t compositioncode() const;
    // The full Wubi code of the charlist entry ci.
    uint64_t wubicodeof(int32_t ci) const;

    // The mode after the current one in the cycle English, Pinyin, Wubi
    // (and the system's, where offered).
    int32_t nextmode() const;
    // The mode label's text (GBK), as the line shows it.
    const char* modelabel() const;

  private:
    // A character typed during temporary English.
    bool composeenglish(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // Draws the composition in the room left of selector1: whole when it
    // fits (smaller where need be), else its end with "<".
    void drawcomposition(int32_t u);
    // The letter, a digit, or another byte typed in Pinyin or Wubi mode.
    bool composechar(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // After the composition changed: look it up and show the candidates.
    bool lookup(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // Commits the whole composition ahead of a character it cannot take:
    // the first candidate on show (again while a phrase pick leaves letters
    // composing), or the letters as typed where none is on show.
    void commitfirst();
    // The digit of the first candidate on show, or -1.
    int32_t firstcandidate() const;
    // Sends the composition's letters as typed and empties it.
    void commitletters();
    // Back to the first page with no page history.
    void restartpages();
    // The page scan of pinyinpage from pageposition, without history.
    void scanpage();
    // wubilookup over the entries [lo, hi).
    bool wubilookupover(int32_t lo, int32_t hi);
    // After a pick of digit d among phrase candidates: learns it and, when
    // it covered only the start, keeps composing the rest (true).
    bool phrasepicked(int32_t d);
    void layoutselectors();
    // Starts loading the sentence model, once, when Pinyin is used.
    void preparepinyin();
};
