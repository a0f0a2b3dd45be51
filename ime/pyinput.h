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
#include "ime/inputengine.h"
#include "ime/phraselearning.h"
#include "ime/pinyinengine.h"
#include "ime/pinyinmodel.h"
#include "views/myview.h"

// Input line geometry.
constexpr int32_t inputunit = 50;        // character size of the line's own texts, pixels
constexpr int32_t inputtextheight = 50;  // pixels

constexpr int32_t modeenglish = 0;
constexpr int32_t modepinyin = 1;
constexpr int32_t modewubi = 2;
constexpr int32_t modesystem = 3;

struct pyinput final : amyview {
    int32_t unit = inputunit;  // set by draw to selector1's left edge / 10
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

    // Which of the phrase engine's candidates each digit holds (-1 none).
    int32_t phraseslots[phrasepageslots] = {};
    // The words and sentences picked before (read on the first phrase
    // composition): the store of whoever builds the program, never null.
    phraselearning* learning;
    // The sentence model, loaded from when Pinyin is first used (on a
    // thread of the host's).
    std::unique_ptr<pinyinmodel> model;
    // The composition and its lookups, pages and picks (no drawing).
    inputengine core;
    // The engine's, as the line's own: the composition; whether the
    // candidates on show are a phrase composition's; the phrase engine.
    char (&composition)[compositionbytes] = core.composition;
    bool& phraseshown = core.phrasing;
    pinyinengine* const engine = &core.phrases;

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
    // its typed letters. Draws. Pinyin starts loading the sentence model.
    void setmode(int32_t m);
    // The same for the mode the program starts in (its settings'), but the
    // sentence model waits for the first letter typed in Pinyin: a program
    // that starts in Pinyin and types none keeps none of it in memory.
    void startmode(int32_t m);

    // Empties the composition and both selectors, back to the first page;
    // draws.
    void clearcomposition();
    // The event to selector1, then selector2; empties the composition when
    // no candidates are left on show; passes on what neither claims.
    bool offer(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // To the canvas window, printable ASCII characters in full width while
    // `fullwidth` is on.
    bool pass(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

    // True in Pinyin mode when the composition is a phrase composition: it
    // holds an apostrophe, or two letters or more that begin no syllable.
    bool phrasecomposition() const;
    // Letters in the composition.
    int32_t compositionlength() const;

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
    // The engine's candidates into both selectors: the page of a phrase
    // composition (a candidate that does not fit into what is left of its
    // selector's line leaves its digit empty), else its slots.
    void showcandidates();
    // The engine's notices after a phrase lookup on the status line.
    void shownotices();
    // Commits the whole composition ahead of a character it cannot take:
    // the first candidate on show (again while a phrase pick leaves letters
    // composing), or the letters as typed where none is on show.
    void commitfirst();
    // The digit of the first candidate on show, or -1.
    int32_t firstcandidate() const;
    // Sends the composition's letters as typed and empties it.
    void commitletters();
    // After a pick of digit d among phrase candidates: learns it and, when
    // it covered only the start, keeps composing the rest (true).
    bool phrasepicked(int32_t d);
    void layoutselectors();
    // Starts loading the sentence model, once, when Pinyin is used.
    void preparepinyin();
};
