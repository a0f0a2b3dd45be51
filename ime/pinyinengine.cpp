/*
 * Builds the candidate list of a Pinyin composition, pages through it and records picks. compose
 * replaces the whole list: learnt entries covering all the letters come first, then the sentence
 * model's once fromsentence has checked them, and the phrase builder's for initials alone or when
 * the model is of no use. Every text passes offered before it enters the list. Paging and pick
 * work on what the last compose left, so an index is good only until the next one.
 */
#include "ime/pinyinengine.h"

#include <cstring>

#include "font/gbk.h"
#include "ime/phrasetable.h"

pinyinengine::pinyinengine(std::function<phraselearning&()> learning, pinyinmodel* model,
                           std::function<bool(uint16_t)> drawable)
    : learning(std::move(learning)), model(model), drawable(std::move(drawable)) {}

std::string pinyinengine::ureadings(const char* s, int32_t n) {
    std::string t(s, size_t(n > 0 ? n : 0));
    // The last byte is never tested, as a v needs a letter after it: lv and nv stay as they are.
    // One byte replaces one byte, so offsets into the result still fit the typed letters.
    for (size_t i = 1; i + 1 < t.size(); i++) {
        if (t[i] != 'v' || (t[i - 1] != 'l' && t[i - 1] != 'n')) continue;
        if (t[i + 1] == 'e' || (t[i - 1] == 'l' && t.compare(i + 1, 2, "an") == 0)) t[i] = 'u';
    }
    return t;
}

bool pinyinengine::initialsonly(const std::string& letters) {
    return letters.find_first_of("aeiouv") == std::string::npos;
}

bool pinyinengine::offered(const std::string& gbk) const {
    if (gbk.empty() || gbk.size() % 2) return false;
    for (size_t i = 0; i < gbk.size(); i += 2) {
        unsigned char lead = (unsigned char)gbk[i], trail = (unsigned char)gbk[i + 1];
        // These bounds keep the hanzi rows of GB2312 and shut out its punctuation rows and the GBK
        // extensions.
        if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return false;
        if (drawable && !drawable(uint16_t(lead | (trail << 8)))) return false;
    }
    return true;
}

bool pinyinengine::fromsentence(const sentencecandidate& c, phrasecandidate* out) const {
    std::string gbk = utf8togbk(c.text, badbytes::drop);
    if (!offered(gbk)) return false;
    // Every character must have come through: two GBK bytes each.
    size_t chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the others count characters. One
    // dropped in the conversion leaves gbk short, and the candidate is refused.
    for (unsigned char ch : c.text) chars += (ch & 0xC0) != 0x80;
    if (gbk.size() != 2 * chars) return false;
    std::string y = ureadings(c.syllables.data(), int32_t(c.syllables.size()));
    out->syllables.clear();
    // For xi'an the pieces start at 0 and 3; at then becomes 6, past the size of 5, and the loop
    // ends.
    for (size_t at = 0; at <= y.size();) {
        size_t end = y.find('\'', at);
        if (end == std::string::npos) end = y.size();
        int32_t k = syllablenumber(y.data() + at, int32_t(end - at));
        if (k < 0 || end - at > 6) return false;
        out->syllables.push_back(uint16_t(k));
        at = end + 1;
    }
    if (out->syllables.size() != chars) return false;
    out->text = std::move(gbk);
    out->consumed = c.consumed;
    out->cost = 0;
    return true;
}

void pinyinengine::compose(const char* s, int32_t n) {
    list.clear();
    pageshown = 0;
    if (n <= 0) return;
    phraselearning& learnt = learning();
    learnt.load();
    std::string letters = ureadings(s, n);
    // The first source to offer a text fixes its place; later ones with the same text are dropped.
    auto add = [&](phrasecandidate&& c) {
        if (int32_t(list.size()) >= phrasecandidatelimit) return;
        for (const phrasecandidate& k : list)
            if (k.text == c.text) return;
        list.push_back(std::move(c));
    };
    // The user's own picks for the whole composition.
    for (phrasecandidate& c :
         phrasecandidates(letters.data(), n, {&learnt.table()}, phrasecandidatelimit))
        if (c.consumed >= n && offered(c.text)) add(std::move(c));
    if (model && model->usable()) {
        std::vector<phrasecandidate> read;
        for (const sentencecandidate& c : model->candidates(std::string(s, size_t(n)))) {
            phrasecandidate k;
            // With xi'an, a candidate covering 2 bytes is raised to 3 by the apostrophe, so what
            // is left after a pick starts with a letter.
            if (c.consumed <= 0 || c.consumed > n || !fromsentence(c, &k)) continue;
            while (k.consumed < n && s[k.consumed] == '\'') k.consumed++;
            read.push_back(std::move(k));
        }
        // Initials alone (no vowel typed): the model's words and the
        // builder's whole-composition words by turns, the builder's first
        // when its word is far more frequent than the model's.
        if (initialsonly(letters)) {
            std::vector<const phrasetable*> tables{&builtinphrases()};
            std::vector<phrasecandidate> built;
            for (phrasecandidate& c : phrasecandidates(letters.data(), n, tables))
                if (c.consumed >= n && offered(c.text)) built.push_back(std::move(c));
            bool builderfirst = false;
            if (!built.empty() && !read.empty()) {
                double theirs = phrasecost(0);
                for (const phrasecandidate& c : built)
                    if (c.text == read[0].text) theirs = c.cost;
                // With the margin of 0.5, a cost of 3.0 against 3.4 keeps the model first, and 3.0
                // against 3.6 puts the builder first.
                builderfirst = built[0].cost + initialsmargin < theirs;
            }
            std::vector<phrasecandidate>* first = builderfirst ? &built : &read;
            std::vector<phrasecandidate>* second = builderfirst ? &read : &built;
            size_t rn = read.size();
            for (size_t i = 0; i < rn || i < built.size(); i++) {
                if (i < first->size()) add(std::move((*first)[i]));
                if (i < second->size()) add(std::move((*second)[i]));
            }
        } else {
            for (phrasecandidate& k : read) add(std::move(k));
        }
        // Learnt entries alone are enough to end here, even when the model gave nothing.
        if (!list.empty()) return;
    } else if (model && !told && model->loaded()) {
        // While a load is under way loaded() is false, so nothing is said yet and the builder
        // serves.
        message = model->failure();
        told = true;
    }
    std::vector<const phrasetable*> tables{&builtinphrases(), &learnt.table()};
    for (phrasecandidate& c : phrasecandidates(letters.data(), n, tables))
        if (offered(c.text)) add(std::move(c));
}

bool pinyinengine::nextpage() {
    // With 25 candidates page 2 is the last, since (2 + 1) * 10 >= 25.
    if ((pageshown + 1) * phrasepageslots >= int32_t(list.size())) return false;
    pageshown++;
    return true;
}

bool pinyinengine::previouspage() {
    if (pageshown == 0) return false;
    pageshown--;
    return true;
}

int32_t pinyinengine::pick(int32_t i) {
    if (i < 0 || i >= int32_t(list.size())) return 0;
    const phrasecandidate& c = list[size_t(i)];
    learning().learn(c.syllables, c.text);
    return c.consumed;
}

std::string pinyinengine::takemessage() {
    std::string m;
    m.swap(message);
    return m;
}
