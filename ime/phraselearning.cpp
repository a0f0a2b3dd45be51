/*
 * Remembers picked phrases with their counts, and offers them as a phrase table that can be
 * searched like the built-in one. The list of entries is the master copy, kept in the order they
 * were added; reindex derives the sorted arrays and the view from it, and must run after each
 * change to the list. Learning loads the file first, then updates the list, reindexes and saves.
 * Lines read from the file and new picks pass the same validity check, which the later lookups by
 * syllable number rely on.
 */
#include "ime/phraselearning.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ime/phrasedata.h"

namespace {

constexpr const char* learnedfolder = "quillarc";
constexpr const char* learnedname = "pinyin-learned.txt";

// Converts with iconv; false when the text does not convert whole.
bool convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return false;
    // Four bytes out for each byte in leaves ample space both ways: a two-byte hanzi takes three
    // bytes in UTF-8.
    std::string buf(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcleft = in.size();
    char* dst = buf.data();
    size_t dstleft = buf.size();
    size_t r = iconv(cd, &src, &srcleft, &dst, &dstleft);
    iconv_close(cd);
    if (r == (size_t)-1 || srcleft != 0) return false;
    buf.resize(buf.size() - dstleft);
    *out = std::move(buf);
    return true;
}

// Two bytes per character, each a GB2312 hanzi.
bool gb2312hanzi(const std::string& t) {
    if (t.empty() || t.size() % 2 != 0) return false;
    for (size_t i = 0; i < t.size(); i += 2) {
        unsigned char lead = (unsigned char)t[i], trail = (unsigned char)t[i + 1];
        if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return false;
        if (lead == 0xD7 && trail > 0xF9) return false;  // D7FA .. D7FE are empty
    }
    return true;
}

// The table finds text at twice the character offset, so the text must hold exactly two bytes per
// syllable. The bound on syllable numbers keeps reindex and save inside phrasesyllables.
bool valid(const phraselearning::entry& e) {
    return !e.syllables.empty() && int32_t(e.syllables.size()) <= learnedmaxchars &&
           e.text.size() == 2 * e.syllables.size() && gb2312hanzi(e.text) && e.count > 0 &&
           std::all_of(e.syllables.begin(), e.syllables.end(),
                       [](uint16_t y) { return y < phrasesyllablecount; });
}

// One line of the file, or false.
bool parse(const std::string& line, phraselearning::entry* e) {
    size_t t1 = line.find('\t');
    if (t1 == std::string::npos) return false;
    size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return false;
    std::string count = line.substr(0, t1);
    // Seven digits at most keep atoi within int32_t; 9999999 is then lowered to learnedmaxcount.
    if (count.empty() || count.size() > 7 ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    e->count = std::min(atoi(count.c_str()), learnedmaxcount);
    e->syllables.clear();
    std::string syls = line.substr(t1 + 1, t2 - t1 - 1);
    size_t p = 0;
    // The <= lets an empty last piece be seen and refused: "ni'" comes round with p = 3 and length
    // 0, while "ni'hao" ends with p = 7.
    while (p <= syls.size()) {
        size_t q = syls.find('\'', p);
        if (q == std::string::npos) q = syls.size();
        int32_t id = syllablenumber(syls.data() + p, int32_t(q - p));
        if (id < 0 || q - p == 0 || q - p > 6) return false;
        e->syllables.push_back(uint16_t(id));
        if (int32_t(e->syllables.size()) > learnedmaxchars) return false;
        p = q + 1;
    }
    if (!convert("GBK", "UTF-8", line.substr(t2 + 1), &e->text)) return false;
    return valid(*e);
}

// Makes the folders of path's parent, as mkdir -p.
void makeparents(const std::string& path) {
    // Starting at 1 skips the root slash. Results of mkdir are ignored because a folder that
    // exists already also fails; if one is really absent, the later fopen fails.
    for (size_t p = 1; (p = path.find('/', p)) != std::string::npos; p++)
        mkdir(path.substr(0, p).c_str(), 0700);
}

}  // namespace

phraselearning::phraselearning(std::string file) : path(std::move(file)) {
    // Gives the view an empty but usable table before anything is loaded.
    reindex();
}

std::string phraselearning::defaultfile() {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/" + learnedfolder + "/" + learnedname;
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/" + learnedfolder + "/" + learnedname;
    return {};
}

void phraselearning::load() {
    if (loaded) return;
    // Set before reading, so a file that is absent or too large is not tried again.
    loaded = true;
    if (path.empty()) return;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return;
    std::string all;
    char buf[4096];
    size_t got;
    // Stops once the limit is passed, so a huge file costs at most one buffer more than the limit
    // in memory.
    while ((got = fread(buf, 1, sizeof buf, f)) > 0 && all.size() <= size_t(learnedmaxfilebytes))
        all.append(buf, got);
    fclose(f);
    if (all.size() > size_t(learnedmaxfilebytes)) return;
    size_t p = 0;
    while (p < all.size() && int32_t(list.size()) < learnedmaxentries) {
        size_t q = all.find('\n', p);
        if (q == std::string::npos) q = all.size();
        entry e;
        if (parse(all.substr(p, q - p), &e)) {
            bool merged = false;
            for (entry& old : list)
                if (old.text == e.text && old.syllables == e.syllables) {
                    // Both counts are at most learnedmaxcount, so the sum cannot overflow before
                    // it is capped.
                    old.count = std::min(old.count + e.count, learnedmaxcount);
                    merged = true;
                }
            if (!merged) list.push_back(std::move(e));
        }
        p = q + 1;
    }
    reindex();
}

void phraselearning::learn(const std::vector<uint16_t>& syls, const std::string& t) {
    // Must come first: save rewrites the whole file from the list, and would otherwise drop the
    // entries not yet read.
    load();
    entry e{syls, t, 1};
    if (!valid(e)) return;
    bool found = false;
    for (entry& old : list)
        if (old.text == t && old.syllables == syls) {
            old.count = std::min(old.count + 1, learnedmaxcount);
            found = true;
        }
    if (!found) {
        if (int32_t(list.size()) >= learnedmaxentries) {
            // The rarest (the oldest among equals) makes room.
            auto rare =
                std::min_element(list.begin(), list.end(),
                                 [](const entry& a, const entry& b) { return a.count < b.count; });
            list.erase(rare);
        }
        list.push_back(std::move(e));
    }
    reindex();
    save();
}

void phraselearning::forget() {
    // Counts as loaded, so a later learn does not bring old entries back even if the file could
    // not be removed.
    loaded = true;
    list.clear();
    reindex();
    if (!path.empty()) remove(path.c_str());
}

void phraselearning::reindex() {
    // Order by initials, then weight (count), highest first, as the built-in table.
    std::vector<int32_t> order(list.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = int32_t(i);
    auto initials = [&](int32_t i) {
        std::string s;
        for (uint16_t y : list[size_t(i)].syllables) s += phrasesyllables[y][0];
        return s;
    };
    // String order puts a shorter run of initials before those it begins, "nh" before "nhm"; the
    // search in phrasebuilder counts on this to find entries of one length together. Equal entries
    // keep their list order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        std::string x = initials(a), y = initials(b);
        if (x != y) return x < y;
        return list[size_t(a)].count > list[size_t(b)].count;
    });
    int32_t longest = 0;
    // One more element than there are entries: entries of 2 and 3 characters give 0, 2, 5, so each
    // end is the next start.
    starts.assign(1, 0);
    weights.clear();
    syllables.clear();
    text.clear();
    for (int32_t i : order) {
        const entry& e = list[size_t(i)];
        syllables.insert(syllables.end(), e.syllables.begin(), e.syllables.end());
        text += e.text;
        // Multiplied in 64 bits because 2148 picks already exceed INT32_MAX; from there on the
        // weight stays at that maximum.
        int64_t w = int64_t(e.count) * learnedweight;
        weights.push_back(int32_t(std::min<int64_t>(w, INT32_MAX)));
        starts.push_back(int32_t(syllables.size()));
        longest = std::max(longest, int32_t(e.syllables.size()));
    }
    // The view points into the member vectors, which may have moved while being filled, so it is
    // set last.
    view = phrasetable{int32_t(weights.size()),     starts.data(),  syllables.data(),
                       (const uint8_t*)text.data(), weights.data(), longest};
}

void phraselearning::save() const {
    if (path.empty()) return;
    std::string out;
    for (const entry& e : list) {
        std::string utf8;
        if (!convert("UTF-8", "GBK", e.text, &utf8)) continue;
        out += std::to_string(e.count);
        out += '\t';
        for (size_t k = 0; k < e.syllables.size(); k++) {
            if (k) out += '\'';
            out += phrasesyllables[e.syllables[k]];
        }
        out += '\t';
        out += utf8;
        out += '\n';
    }
    makeparents(path);
    // In the same folder as the target, so that rename stays within one file system and replaces
    // the old file in one step.
    std::string temp = path + ".new";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the condition so that it runs even after a short write; it can also
    // report a failure to flush the buffered data.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) remove(temp.c_str());
}
