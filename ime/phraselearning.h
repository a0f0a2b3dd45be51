// The words and sentences the user has picked in Pinyin phrase compositions,
// with how often: a phrase table of their own that ranks them higher next
// time. Kept in a text file under the user's data folder
// ($XDG_DATA_HOME/quillarc/pinyin-learned.txt, by default
// ~/.local/share/quillarc/pinyin-learned.txt), one entry a line:
//
//   count <TAB> syllables joined by ' <TAB> text in UTF-8
//
// A missing, unreadable or damaged file, or a damaged line, is ignored: the
// good lines are kept. Writing goes through a temporary file renamed over the
// old one; a failure to write keeps the words for this session only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ime/phrasetable.h"

constexpr int32_t learnedmaxentries = 5000;         // the rarest go when more are picked
constexpr int32_t learnedmaxchars = phraselongest;  // characters of one entry
constexpr int32_t learnedmaxcount = 1000000;
constexpr int32_t learnedmaxfilebytes = 1 << 20;  // a larger file is not read
// Weight of an entry picked once, each pick adding as much: above all but
// the most common few hundred words, so that a pick comes first next time.
constexpr int32_t learnedweight = 1000000;

struct phraselearning {
    struct entry {
        std::vector<uint16_t> syllables;
        std::string text;  // GBK, two bytes per syllable
        int32_t count = 0;
    };

    // Learning kept in `file`; an empty name keeps it in memory only.
    explicit phraselearning(std::string file);

    // The default file, from $XDG_DATA_HOME or $HOME; empty when neither is
    // set to an absolute path.
    static std::string defaultfile();

    // Reads the file once (later calls do nothing).
    void load();
    // One more pick of text (GBK, two bytes per syllable) read as syllables;
    // saves the file. Texts that are not GB2312 hanzi, one per syllable, are
    // not learnt.
    void learn(const std::vector<uint16_t>& syllables, const std::string& text);
    // Starts clean: forgets every entry and removes the file.
    void forget();
    // The entries as a phrase table, valid until the next learn, load or
    // forget.
    const phrasetable& table() const { return view; }
    const std::vector<entry>& entries() const { return list; }
    const std::string& file() const { return path; }

  private:
    std::string path;
    bool loaded = false;
    std::vector<entry> list;
    // The table's arrays, rebuilt by reindex.
    std::vector<int32_t> starts, weights;
    std::vector<uint16_t> syllables;
    std::string text;
    phrasetable view;

    void reindex();
    void save() const;
};
