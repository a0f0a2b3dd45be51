// The words and sentences the user has picked in Pinyin phrase compositions,
// with how often: a phrase table of their own that ranks them higher next
// time. Kept in a text file that whoever builds the program names (the
// desktop program's is in the user's data folder), one entry a line:
//
//   count <TAB> syllables joined by ' <TAB> text in UTF-8
//
// Lines end in LF (CR LF is read too), and a UTF-8 byte-order mark at the
// start is passed over. At most learnedmaxentries entries are kept, on
// reading as on writing: the rarest go (the later among equals).
//
// A file that could not be read whole (a damaged line, more bytes than
// learnedmaxentries entries can take) is never written over: it is renamed
// aside to NAME.bad-YYYYMMDD-HHMMSS, its good lines are kept and written to a
// new file, and load says so. A file that cannot be read at all (no
// permission, not a regular file) is left alone and nothing is written:
// the words are learnt for this session only, and load says so.
//
// Writing happens under a lock (flock on the file's folder): the file on disk is read
// again, this session's picks are added to it, and the whole goes through a
// synced temporary file renamed over the old one. So two running programs
// both keep what they learnt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ime/phrasetable.h"

constexpr int32_t learnedmaxentries = 5000;         // the rarest go when more are picked
constexpr int32_t learnedmaxchars = phraselongest;  // characters of one entry
constexpr int32_t learnedmaxcount = 1000000;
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

    // Reads the file once (later calls do nothing). Returns what the user
    // should be told (UTF-8): that the file was put aside or cannot be
    // used; empty when all is well.
    std::string load();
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
    bool usable = true;  // false: the file is never written
    std::vector<entry> list;
    std::vector<entry> unsaved;  // picks (and kept lines) not on disk yet
    // The table's arrays, rebuilt by reindex.
    std::vector<int32_t> starts, weights;
    std::vector<uint16_t> syllables;
    std::string text;
    phrasetable view;

    void reindex();
    // Reads the file on disk into entries; what to tell, or "". putaway:
    // the file could not be read whole and was renamed aside.
    std::string readdisk(std::vector<entry>& into, bool& putaway);
    // Merges the unsaved picks into the file on disk, under the lock.
    void save();
};
