/*
 * Turns the typed letters into candidate texts, by Wubi code, by Pinyin syllable or through the
 * phrase engine. A lookup reads `composition`, packs its letters into a 64-bit cell and compares
 * that under a mask with the dictionary tables. For a syllable the character page comes first,
 * because the word page merges the words of the characters it left in `candidatechars`. Paging
 * works on state shared between calls: `pageposition` and `wordposition` say where the next scan
 * starts, and `pagestarts` records the way back. An edit of the composition empties the slots and
 * the page history, so a lookup has to follow before there are candidates again.
 */
#include "ime/inputengine.h"

#include <cstring>

#include "ime/dictdata.h"

namespace {

// masks[n] keeps the first n letters of a code cell.
constexpr uint64_t masks[maxcodeletters + 1] = {
    0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF};

// The letters of a code cell, at most maxcodeletters.
int32_t codeletters(uint64_t code, char* out) {
    int32_t n = 0;
    // The first letter sits in the lowest byte and a zero byte ends the code, so 0x6261 gives
    // "ab". The count is tested first, which keeps the shift below 64.
    while (n < maxcodeletters && ((code >> (8 * n)) & 0xFF) != 0) {
        out[n] = char((code >> (8 * n)) & 0xFF);
        n++;
    }
    return n;
}

}  // namespace

// `phrases` is declared before the member `learning`, so it is initialised first and copies the
// parameter before the last initialiser moves from it. Swapping the two declarations would hand
// the phrase engine an emptied function.
inputengine::inputengine(std::function<phraselearning&()> learning, pinyinmodel* model,
                         std::function<bool(uint16_t)> drawable)
    : charlist(::charlist),
      charcount(dictcharcount),
      pinyincodes(::pinyincodes),
      wubicodes(::wubicodes),
      pinyinchar(::pinyinchar),
      wubichar(::wubichar),
      wordtext(::wordtext),
      wordcount(dictwordcount),
      wordstarts(::wordstarts),
      wordcodes(::wordcodes),
      pagestarts(new int32_t[size_t(dictcharcount) + 1]),
      phrases(learning, model, std::move(drawable)),
      learning(std::move(learning)) {}

int32_t inputengine::length() const {
    return int32_t(strnlen(composition, compositionbytes));
}

uint64_t inputengine::code() const {
    uint64_t k = 0;
    int32_t n = length();
    if (n > maxcodeletters) n = maxcodeletters;
    // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended over the
    // higher letters. "ni" becomes 0x696E.
    for (int32_t i = 0; i < n; i++) k |= uint64_t((unsigned char)composition[i]) << (8 * i);
    return k;
}

uint64_t inputengine::wubicodeof(int32_t ci) const {
    // A linear search in which the first matching row wins. The 0 returned for a character without
    // a row has no letters, so its hint comes out as spaces.
    for (int32_t i = 0; i < charcount; i++)
        if (wubichar[i] == ci) return wubicodes[i];
    return 0;
}

void inputengine::restartpages() {
    for (std::string& s : slots) s.clear();
    pageposition = 0;
    pagecount = 0;
}

void inputengine::clear() {
    memset(composition, 0, sizeof composition);
    phrasing = false;
    restartpages();
}

void inputengine::append(char c) {
    int32_t n = length();
    // The last letter accepted goes to index 198 and its NUL to 199, the end of the array.
    if (n >= compositionbytes - 1) return;
    composition[n] = c;
    composition[n + 1] = 0;
    restartpages();
    wordposition = 0;
}

void inputengine::erase() {
    int32_t n = length();
    if (n > 0) composition[n - 1] = 0;
    restartpages();
}

bool inputengine::full(bool wubi) const {
    return length() >= (wubi ? wubifullcode : phraseletters);
}

bool inputengine::lookup(bool wubi) {
    // Cleared before every lookup, since paging follows this flag; only phraselookup sets it
    // again.
    phrasing = false;
    if (wubi) return wubilookup();
    if (phrasecomposition()) {
        phraselookup();
    } else {
        pinyinpage();
        wordpage();
    }
    return false;
}

void inputengine::nextpage() {
    if (phrasing) {
        phrases.nextpage();
        return;
    }
    pinyinpage();
    wordpage();
}

void inputengine::previouspage() {
    if (phrasing) {
        phrases.previouspage();
        return;
    }
    previouspinyinpage();
    wordpage();
}

bool inputengine::pickphrase(int32_t i) {
    int32_t n = length();
    int32_t used = phrases.pick(i);
    if (used <= 0 || used >= n) return false;
    // The ranges may overlap, hence memmove. With 10 letters of which 4 were used, the last 6 move
    // to the front and the 194 bytes after them are zeroed, so length() gives 6.
    memmove(composition, composition + used, size_t(n - used));
    memset(composition + (n - used), 0, size_t(compositionbytes - (n - used)));
    restartpages();
    wordposition = 0;
    lookup(false);
    return true;
}

std::string inputengine::takelearningnotice() {
    std::string m;
    m.swap(learningnotice);
    return m;
}

std::string inputengine::takemodelnotice() {
    std::string m;
    m.swap(modelnotice);
    return m;
}

bool inputengine::phrasecomposition() const {
    int32_t n = length();
    if (memchr(composition, '\'', size_t(n))) return true;
    if (n < 2) return false;
    // Besides being too long for a code cell, such a composition would index past the end of
    // `masks` below.
    if (n > maxcodeletters) return true;
    uint64_t k = code();
    for (int32_t j = 0; j < charcount; j++)
        if ((pinyincodes[j] & masks[n]) == k) return false;
    return true;
}

void inputengine::phraselookup() {
    std::string said = learning().load();
    // An empty answer leaves an earlier notice in place until it is taken.
    if (!said.empty()) learningnotice = said;
    phrases.compose(composition, length());
    std::string why = phrases.takemessage();
    if (!why.empty()) modelnotice = why;
    for (std::string& s : slots) s.clear();
    phrasing = true;
}

void inputengine::pinyinpage() {
    if (length() == 0) return;
    // Remember where this page starts, once for the pages past the end.
    if (pagecount == 0 || pagestarts[pagecount - 1] != pageposition) {
        // Paging on at the end leaves `pageposition` at `charcount`, which is recorded only once,
        // so the starts stay strictly rising and the index never passes `charcount`.
        if (pagecount <= charcount) pagestarts[pagecount++] = pageposition;
    }
    scanpage();
}

void inputengine::scanpage() {
    int32_t n = length();
    if (n == 0) return;
    if (n > maxcodeletters) n = maxcodeletters;
    uint64_t k = code();
    uint64_t mask = masks[n];
    int32_t s = 0;
    int32_t j = pageposition < 0 ? 0 : pageposition;
    for (; j < charcount; j++) {
        if ((pinyincodes[j] & mask) != k) continue;
        int32_t ci = pinyinchar[j];
        char item[2 + pinyinhintbytes];
        item[0] = char(charlist[ci][0]);
        item[1] = char(charlist[ci][1]);
        char letters[maxcodeletters];
        int32_t m = codeletters(wubicodeof(ci), letters);
        if (m > pinyinhintbytes) m = pinyinhintbytes;
        for (int32_t i = 0; i < pinyinhintbytes; i++) item[2 + i] = i < m ? letters[i] : ' ';
        slots[s].assign(item, sizeof item);
        candidatechars[s] = uint16_t(charlist[ci][0] | (charlist[ci][1] << 8));
        s++;
        if (s >= pagecandidates) break;
    }
    // After a full page j is the entry of the sixth match, so the next scan starts one later. When
    // the table ran out j is already `charcount` and the clamp holds it there.
    pageposition = j + 1 < charcount ? j + 1 : charcount;
    wordposition = 0;
    ringindex = 0;
}

void inputengine::previouspinyinpage() {
    if (length() == 0) return;
    if (pagecount >= 2) {
        // The last start belongs to the page on show. Dropping it exposes the one before, and
        // scanpage is called directly because that start is already recorded.
        pagecount--;
        pageposition = pagestarts[pagecount - 1];
        scanpage();
        return;
    }
    pageposition = 0;
    pagecount = 0;
    pinyinpage();
}

const wordindex& inputengine::wordsbyfirst() {
    if (!words) words = &builtinwordindex();
    return *words;
}

void inputengine::wordpage() {
    if (length() == 0) return;
    // Merge the rising entry lists of the slots' characters.
    const int32_t* next[pagecandidates];
    const int32_t* end[pagecandidates];
    int32_t from = wordposition < 0 ? 0 : wordposition;
    for (int32_t s = 0; s < pagecandidates; s++)
        wordsbyfirst().after(candidatechars[s], from, &next[s], &end[s]);
    int32_t i = 0;
    while (i < wordsuggestions) {
        // `wordcount` is no valid entry, so it serves as the mark that all six lists are used up.
        int32_t w = wordcount;
        for (int32_t s = 0; s < pagecandidates; s++)
            if (next[s] != end[s] && *next[s] < w) w = *next[s];
        if (w >= wordcount) {
            if (from < wordcount) wordposition = wordcount;
            break;
        }
        // Two slots can hold the same character, and then both lists offer w. Advancing each of
        // them keeps the word from being suggested twice.
        for (int32_t s = 0; s < pagecandidates; s++)
            if (next[s] != end[s] && *next[s] == w) next[s]++;
        // The slot the ring would stop on.
        const uint8_t* word = wordtext + wordstarts[w];
        uint16_t head = uint16_t(word[0] | (word[1] << 8));
        // Entries that match no slot can be skipped without touching `ringindex`: in wordpagescan
        // they turn the ring through all six slots, back to where it began.
        for (int32_t tries = 0; tries < pagecandidates && candidatechars[ringindex] != head;
             tries++)
            ringindex = (ringindex + 1) % pagecandidates;
        slots[pagecandidates + i].assign((const char*)word,
                                         size_t(wordstarts[w + 1] - wordstarts[w]));
        i++;
        wordposition = w + 1;
    }
}

void inputengine::wordpagescan() {
    if (length() == 0) return;
    int32_t i = 0;
    for (int32_t w = wordposition < 0 ? 0 : wordposition; w < wordcount && i < wordsuggestions;
         w++) {
        const uint8_t* word = wordtext + wordstarts[w];
        uint16_t head = uint16_t(word[0] | (word[1] << 8));
        bool match = false;
        for (int32_t tries = 0; tries < pagecandidates; tries++) {
            if (candidatechars[ringindex] == head) {
                match = true;
                break;
            }
            ringindex = (ringindex + 1) % pagecandidates;
        }
        if (match) {
            slots[pagecandidates + i].assign((const char*)word,
                                             size_t(wordstarts[w + 1] - wordstarts[w]));
            i++;
        }
        // Advanced for unmatched entries too, so it ends one past the fourth match or at
        // `wordcount`.
        wordposition = w + 1;
    }
}

bool inputengine::wubilookup() {
    int32_t n = length();
    if (n == 0) return false;
    int32_t lo, hi;
    wordsbyfirst().coderange(code(), n < maxcodeletters ? n : maxcodeletters, &lo, &hi);
    return wubilookupover(lo, hi);
}

bool inputengine::wubilookupscan() {
    return wubilookupover(0, wordcount);
}

bool inputengine::wubilookupover(int32_t lo, int32_t hi) {
    int32_t n = length();
    if (n == 0) return false;
    if (n > maxcodeletters) n = maxcodeletters;
    uint64_t k = code();
    uint64_t mask = masks[n];
    // A candidate: the entry's bytes, its code's letters, one space.
    auto item = [&](int32_t w) {
        std::string t((const char*)wordtext + wordstarts[w],
                      size_t(wordstarts[w + 1] - wordstarts[w]));
        char letters[maxcodeletters];
        t.append(letters, size_t(codeletters(wordcodes[w], letters)));
        t += ' ';
        return t;
    };
    // Entries of exactly this code.
    int32_t s = 0, found = 0;
    for (int32_t w = lo; w < hi && s < pagecandidates; w++) {
        if (wordcodes[w] != k) continue;
        slots[s++] = item(w);
        found++;
    }
    // A count of 1 means the loop ran to hi without filling the slots, so no second exact entry
    // exists in the range. The entry is already in slot 0 for the caller.
    if (found == 1 && n == wubifullcode) return true;
    // Entries whose code only begins with it.
    s = pagecandidates;
    for (int32_t w = lo; w < hi && s < candidateslots; w++) {
        // Exact matches also pass the mask test, so they are excluded here to keep them out of the
        // second group. For "ab", an entry coded "abc" goes to slot 6 or later.
        if (wordcodes[w] == k || (wordcodes[w] & mask) != k) continue;
        slots[s++] = item(w);
    }
    return false;
}
