// The Pinyin phrase engine: the candidates of a phrase composition, their
// pages and the learning of picks, with no drawing (`pyinput` shows the pages
// in its two selectors).
//
// Candidates, in this order, no text twice, at most phrasecandidatelimit:
//   - what the user picked before for exactly these letters (the learnt
//     words and sentences covering the whole composition, most picked first);
//   - the sentence model's (ime/pinyinmodel.h): the best sentences over the
//     letters by how words follow each other, then words from the start;
//     for initials alone, by turns with the phrase builder's words;
//     or, when the model cannot be had, the phrase builder's
//     (ime/phrasebuilder.h) over the built-in tables and the learnt words.
// Only texts of GB2312 hanzi that the font draws are offered. A v stands for
// ü after l and n (lve, nve, lvan) wherever a syllable is read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ime/phrasebuilder.h"
#include "ime/phraselearning.h"
#include "ime/pinyinmodel.h"

constexpr int32_t phrasepageslots = 10;  // phrase candidates a page shows (digits 0 .. 9)
// Initials alone: the builder's first word goes before the model's when it
// costs this much less (phrasecost) than the model's first does.
constexpr double initialsmargin = 0.5;

struct pinyinengine {
    // Learning kept in the store `learning` gives (asked each time, so that
    // whoever owns it may replace it), sentences from `model` (null: the
    // phrase builder alone); `drawable` tells the characters (codes, lead
    // byte low) the font has, none given: all.
    pinyinengine(std::function<phraselearning&()> learning, pinyinmodel* model,
                 std::function<bool(uint16_t)> drawable = {});

    // The candidates of the n bytes at s (lowercase letters and apostrophes),
    // first page on show.
    void compose(const char* s, int32_t n);
    const std::vector<phrasecandidate>& candidates() const { return list; }
    // The page on show (phrasepageslots candidates from page * slots).
    int32_t page() const { return pageshown; }
    // The next or previous page; false (and no change) at either end.
    bool nextpage();
    bool previouspage();
    // One more pick of candidate i: learnt. Returns the bytes of the
    // composition it covers (0 for no such candidate).
    int32_t pick(int32_t i);
    // Why the sentence model is not in use, once, after the first
    // composition found it missing; empty otherwise.
    std::string takemessage();

    // The letters with v read as u after l and n where that spells a
    // syllable of the tables (lve -> lue, nve -> nue, lvan -> luan).
    static std::string ureadings(const char* s, int32_t n);
    // Whether the letters are initials alone: no vowel among them.
    static bool initialsonly(const std::string& letters);
    // Whether the GBK text is GB2312 hanzi that `drawable` accepts.
    bool offered(const std::string& gbk) const;

  private:
    std::function<phraselearning&()> learning;
    pinyinmodel* model;
    std::function<bool(uint16_t)> drawable;
    std::vector<phrasecandidate> list;
    int32_t pageshown = 0;
    bool told = false;
    std::string message;

    // The model's candidate as a phrase candidate; false when it offers
    // what cannot be shown or read as syllables of the tables.
    bool fromsentence(const sentencecandidate& c, phrasecandidate* out) const;
};
