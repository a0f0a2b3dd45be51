#include "ime/phraselearning.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "ime/phrasedata.h"
#include "views/privatefile.h"

namespace {

// One iconv conversion, open for the life of the object (a whole file's
// lines go through one).
struct conversion {
    iconv_t cd;
    conversion(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~conversion() {
        if (cd != (iconv_t)-1) iconv_close(cd);
    }
    conversion(const conversion&) = delete;
    conversion& operator=(const conversion&) = delete;
};

// Converts with iconv; false when the text does not convert whole.
bool convert(conversion& c, const std::string& in, std::string* out) {
    if (c.cd == (iconv_t)-1) return false;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start
    std::string buf(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcleft = in.size();
    char* dst = buf.data();
    size_t dstleft = buf.size();
    size_t r = iconv(c.cd, &src, &srcleft, &dst, &dstleft);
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

// One line of the file, or false; togbk converts UTF-8 to GBK.
bool parse(const std::string& line, phraselearning::entry* e, conversion& togbk) {
    size_t t1 = line.find('\t');
    if (t1 == std::string::npos) return false;
    size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return false;
    std::string count = line.substr(0, t1);
    if (count.empty() || count.size() > 7 ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    e->count = std::min(atoi(count.c_str()), learnedmaxcount);
    e->syllables.clear();
    std::string syls = line.substr(t1 + 1, t2 - t1 - 1);
    size_t p = 0;
    while (p <= syls.size()) {
        size_t q = syls.find('\'', p);
        if (q == std::string::npos) q = syls.size();
        int32_t id = syllablenumber(syls.data() + p, int32_t(q - p));
        if (id < 0 || q - p == 0 || q - p > 6) return false;
        e->syllables.push_back(uint16_t(id));
        if (int32_t(e->syllables.size()) > learnedmaxchars) return false;
        p = q + 1;
    }
    if (!convert(togbk, line.substr(t2 + 1), &e->text)) return false;
    return valid(*e);
}

// The longest line the file can hold: the count, the syllables with their
// apostrophes, the text in UTF-8 (three bytes a hanzi), two tabs, CR LF.
constexpr size_t learnedmaxlinebytes = 7 + 1 + 7 * learnedmaxchars + 1 + 3 * learnedmaxchars + 2;
// More than this cannot be a file of learnedmaxentries entries (and a BOM).
constexpr size_t learnedmaxfilebytes = learnedmaxentries * learnedmaxlinebytes + 3;
constexpr const char* utf8bom = "\xEF\xBB\xBF";

using entry = phraselearning::entry;

// An entry's text and syllables as one key.
std::string keyof(const entry& e) {
    std::string k = e.text;
    for (uint16_t y : e.syllables) {
        k += char(y >> 8);
        k += char(y & 0xFF);
    }
    return k;
}

// Adds each of more to list: its count to an entry of the same text and
// syllables, or as a new entry at the end.
void addto(std::vector<entry>& list, const std::vector<entry>& more) {
    std::unordered_map<std::string, size_t> at;
    for (size_t i = 0; i < list.size(); i++) at.emplace(keyof(list[i]), i);
    for (const entry& e : more) {
        auto [it, fresh] = at.emplace(keyof(e), list.size());
        if (fresh)
            list.push_back(e);
        else
            list[it->second].count = std::min(list[it->second].count + e.count, learnedmaxcount);
    }
}

// At most learnedmaxentries entries: the rarest go, the older (earlier)
// among equals; the rest keep their order.
void cap(std::vector<entry>& list) {
    if (int32_t(list.size()) <= learnedmaxentries) return;
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return list[a].count < list[b].count; });
    std::vector<bool> gone(list.size(), false);
    for (size_t k = 0; k < list.size() - size_t(learnedmaxentries); k++) gone[order[k]] = true;
    std::vector<entry> kept;
    kept.reserve(size_t(learnedmaxentries));
    for (size_t i = 0; i < list.size(); i++)
        if (!gone[i]) kept.push_back(std::move(list[i]));
    list = std::move(kept);
}

// The file's lines as entries, duplicates added up; the count of lines
// that are not empty and do not read.
int32_t parseall(const std::string& all, std::vector<entry>& into) {
    int32_t bad = 0;
    std::vector<entry> read;
    conversion togbk("GBK", "UTF-8");
    size_t p = all.compare(0, 3, utf8bom) == 0 ? 3 : 0;
    while (p < all.size()) {
        size_t q = all.find('\n', p);
        if (q == std::string::npos) q = all.size();
        std::string line = all.substr(p, q - p);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        entry e;
        if (parse(line, &e, togbk))
            read.push_back(std::move(e));
        else if (!line.empty())
            bad++;
        p = q + 1;
    }
    addto(into, read);
    return bad;
}

std::string filetext(const std::vector<entry>& list) {
    std::string out;
    conversion toutf8("UTF-8", "GBK");
    for (const entry& e : list) {
        std::string utf8;
        if (!convert(toutf8, e.text, &utf8)) continue;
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
    return out;
}

// The lock of the file at path, on its folder (flock), held while the
// object lives (none when the folder cannot be opened: the program then
// writes unlocked).
struct filelock {
    int fd = -1;
    explicit filelock(const std::string& path) {
        fd = open(folderof(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~filelock() {
        if (fd >= 0) close(fd);
    }
};

// path renamed to path.bad-YYYYMMDD-HHMMSS (a number added when that is
// taken); the new name, or "" when it could not be renamed.
std::string putaside(const std::string& path) {
    char stamp[32] = "";
    time_t now = time(nullptr);
    struct tm t {};
    if (localtime_r(&now, &t)) strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    for (int n = 1; n < 100; n++) {
        std::string aside = path + ".bad-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) return "";
    }
    return "";
}

}  // namespace

phraselearning::phraselearning(std::string file) : path(std::move(file)) {
    // Gives the view an empty but usable table before anything is loaded.
    reindex();
}

std::string phraselearning::readdisk(std::vector<entry>& into, bool& putaway) {
    into.clear();
    putaway = false;
    if (path.empty() || !usable) return "";
    std::string all;
    readoutcome r = readregularfile(path, learnedmaxfilebytes, all);
    if (r == readoutcome::missing) return "";
    if (r == readoutcome::notregular || r == readoutcome::failed) {
        usable = false;
        return "拼音学习文件" + path + "不能读取，本次学到的词不会保存";
    }
    int32_t bad = r == readoutcome::toolarge ? -1 : parseall(all, into);
    cap(into);
    if (bad == 0) return "";
    std::string aside = putaside(path);
    if (aside.empty()) {
        usable = false;
        return "拼音学习文件" + path + "读不全，也不能改名，本次学到的词不会保存";
    }
    putaway = true;
    if (bad < 0) return "拼音学习文件" + path + "太大，已改名为" + aside;
    return "拼音学习文件" + path + "有" + std::to_string(bad) + "行读不懂，已改名为" + aside +
           "，读懂的词已保留";
}

std::string phraselearning::load() {
    if (loaded) return "";
    loaded = true;
    if (path.empty()) return "";
    std::string said;
    bool putaway = false;
    {
        filelock lock(path);
        said = readdisk(list, putaway);
    }
    // The good lines of a file put aside go into the new file at the next save.
    if (putaway) unsaved = list;
    reindex();
    return said;
}

void phraselearning::learn(const std::vector<uint16_t>& syls, const std::string& t) {
    load();
    entry e{syls, t, 1};
    if (!valid(e)) return;
    addto(list, {e});
    cap(list);
    addto(unsaved, {e});
    reindex();
    save();
}

void phraselearning::forget() {
    loaded = true;
    list.clear();
    unsaved.clear();
    reindex();
    if (path.empty() || !usable) return;
    filelock lock(path);
    remove(path.c_str());
}

void phraselearning::reindex() {
    // Order by initials, then weight (count), highest first, as the built-in table.
    std::vector<int32_t> order(list.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = int32_t(i);
    std::vector<std::string> initials(list.size());
    for (size_t i = 0; i < list.size(); i++)
        for (uint16_t y : list[i].syllables) initials[i] += phrasesyllables[y][0];
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const std::string &x = initials[size_t(a)], &y = initials[size_t(b)];
        if (x != y) return x < y;
        return list[size_t(a)].count > list[size_t(b)].count;
    });
    int32_t longest = 0;
    starts.assign(1, 0);
    weights.clear();
    syllables.clear();
    text.clear();
    for (int32_t i : order) {
        const entry& e = list[size_t(i)];
        syllables.insert(syllables.end(), e.syllables.begin(), e.syllables.end());
        text += e.text;
        int64_t w = int64_t(e.count) * learnedweight;
        weights.push_back(int32_t(std::min<int64_t>(w, INT32_MAX)));
        starts.push_back(int32_t(syllables.size()));
        longest = std::max(longest, int32_t(e.syllables.size()));
    }
    view = phrasetable{int32_t(weights.size()),     starts.data(),  syllables.data(),
                       (const uint8_t*)text.data(), weights.data(), longest};
}

void phraselearning::save() {
    if (path.empty() || !usable) return;
    std::string folder = folderof(path);
    if (folder != "." && !makeprivatefolder(folder)) return;
    filelock lock(path);
    // What is on disk now (another program may have learnt meanwhile), with
    // this session's picks added.
    std::vector<entry> merged;
    bool putaway = false;
    readdisk(merged, putaway);
    if (!usable) return;
    addto(merged, unsaved);
    cap(merged);
    if (!replacefile(path, filetext(merged), 0600)) return;  // kept for a later save
    unsaved.clear();
    list = std::move(merged);
    reindex();
}
