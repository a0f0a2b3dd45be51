// The sentence module over libime (ime/sentencemodule.h): its system
// dictionary and zh_CN language model, set up as fcitx5's Pinyin engine sets
// them by default (ü typed as v, initials and partial finals matched, the two
// best sentences), with an empty user history.
//
// The answer depends on the letters alone: libime keeps candidates of equal
// score in an order that varies from run to run (its tables are hashed by
// address), so equal scores are ordered here by text, and a sentence tied
// with one the search may have left out is not offered.
#include "ime/sentencemodule.h"

#include <libime/core/languagemodel.h>
#include <libime/core/userlanguagemodel.h>
#include <libime/pinyin/pinyincontext.h>
#include <libime/pinyin/pinyindictionary.h>
#include <libime/pinyin/pinyinime.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sentences offered, and sentences the search is asked for: those tied with
// the last one searched may have had an equal left out, and are dropped.
constexpr size_t sentencesoffered = 2;
constexpr size_t sentencesearched = 4;

}  // namespace

struct sentencemodel {
    libime::PinyinIME ime;
    libime::PinyinContext context{&ime};
    std::string typed;  // the letters the context holds

    sentencemodel(std::unique_ptr<libime::PinyinDictionary> dict,
                  std::unique_ptr<libime::UserLanguageModel> model)
        : ime(std::move(dict), std::move(model)) {
        ime.setFuzzyFlags(libime::PinyinFuzzyFlags{libime::PinyinFuzzyFlag::VE_UE} |
                          libime::PinyinFuzzyFlag::Inner | libime::PinyinFuzzyFlag::InnerShort |
                          libime::PinyinFuzzyFlag::PartialFinal);
        ime.setNBest(sentencesearched);
    }

    // The context holding exactly `letters`: letters added to the end are
    // typed on (the lattice is extended, not rebuilt), anything else starts
    // over.
    void settle(const std::string& letters) {
        if (letters.compare(0, typed.size(), typed) == 0 && letters.size() >= typed.size()) {
            if (letters.size() > typed.size()) context.type(letters.substr(typed.size()));
        } else {
            context.clear();
            context.type(letters);
        }
        typed = letters;
    }
};

namespace {

void copyout(const std::string& s, char* out, int bytes) {
    if (!out || bytes <= 0) return;
    size_t n = s.size() < size_t(bytes - 1) ? s.size() : size_t(bytes - 1);
    memcpy(out, s.data(), n);
    out[n] = 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) sentencemodel* quillarc_sentence_open(const char* dict,
                                                                             char* error,
                                                                             int errorbytes) {
    try {
        auto d = std::make_unique<libime::PinyinDictionary>();
        d->load(libime::PinyinDictionary::SystemDict, dict, libime::PinyinDictFormat::Binary);
        auto file =
            libime::DefaultLanguageModelResolver::instance().languageModelFileForLanguage("zh_CN");
        if (!file) throw std::runtime_error("no zh_CN language model");
        auto model = std::make_unique<libime::UserLanguageModel>(file);
        return new sentencemodel(std::move(d), std::move(model));
    } catch (const std::exception& e) {
        copyout(e.what(), error, errorbytes);
    } catch (...) {
        copyout("unknown failure", error, errorbytes);
    }
    return nullptr;
}

__attribute__((visibility("default"))) int quillarc_sentence_candidates(sentencemodel* m,
                                                                        const char* letters,
                                                                        int limit, char* out,
                                                                        int outbytes) {
    if (!m || !letters || !out || outbytes <= 0) return 0;
    out[0] = 0;
    int lines = 0;
    try {
        m->settle(letters);
        const std::vector<libime::SentenceResult>& found = m->context.candidates();
        auto covers = [](const libime::SentenceResult& c) {
            return c.sentence().empty() ? size_t(0) : c.sentence().back()->to()->index();
        };
        // The sentences lead, best first, each covering every letter.
        size_t sentences = 0;
        while (sentences < found.size() && sentences < sentencesearched &&
               covers(found[sentences]) == m->typed.size() &&
               (sentences == 0 || found[sentences].score() <= found[sentences - 1].score()))
            sentences++;
        std::vector<const libime::SentenceResult*> order;
        for (const libime::SentenceResult& c : found) order.push_back(&c);
        // Equal scores by text (then syllables), libime's order otherwise.
        auto bytext = [&](size_t from, size_t to) {
            std::stable_sort(order.begin() + long(from), order.begin() + long(to),
                             [&](const libime::SentenceResult* a, const libime::SentenceResult* b) {
                                 if (a->score() != b->score()) return a->score() > b->score();
                                 std::string ta = a->toString(), tb = b->toString();
                                 if (ta != tb) return ta < tb;
                                 return m->context.candidateFullPinyin(*a) <
                                        m->context.candidateFullPinyin(*b);
                             });
        };
        bytext(0, sentences);
        for (size_t i = sentences; i < order.size();) {
            size_t j = i + 1;
            while (j < order.size() && order[j]->score() == order[i]->score()) j++;
            bytext(i, j);
            i = j;
        }
        size_t keep = sentences;
        if (sentences == sentencesearched) {
            float last = order[sentences - 1]->score();
            keep = 0;
            while (keep < sentences && order[keep]->score() > last) keep++;
            if (keep == 0) keep = 1;
        }
        if (keep > sentencesoffered) keep = sentencesoffered;
        std::string all;
        for (size_t i = 0; i < order.size(); i++) {
            if (i >= keep && i < sentences) continue;
            const libime::SentenceResult& c = *order[i];
            if (lines >= limit) break;
            if (c.sentence().empty()) continue;
            std::string line = std::to_string(covers(c)) + "\t" +
                               m->context.candidateFullPinyin(c) + "\t" + c.toString() + "\n";
            if (all.size() + line.size() >= size_t(outbytes)) break;
            all += line;
            lines++;
        }
        copyout(all, out, outbytes);
    } catch (...) {
        m->typed.clear();
        m->context.clear();
        out[0] = 0;
        return 0;
    }
    return lines;
}

__attribute__((visibility("default"))) void quillarc_sentence_close(sentencemodel* m) {
    delete m;
}
}
